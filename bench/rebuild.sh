#!/usr/bin/env bash
# The rebuild whose outputs come out the same: tessel --write-if-changed on an
# event file whose output files are already there, against cp copying the
# same files over existing ones, and against tessel replacing them.
#
# Usage: bench/rebuild.sh [-n RUNS] [-templates DIR] EVENTFILE
#
# Each command has a directory of its own that holds the outputs before every
# run; the runs of the three are interleaved (the order rotates), after one
# untimed warm-up of each. Prints the median wall times and the medians of the
# per-run ratios to cp. TESSEL and TIMEIT override the program and the timing
# helper, which default to the bench build (cmake --preset bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"

usage() {
  echo "usage: $0 [-n RUNS] [-templates DIR] EVENTFILE" >&2
  exit 2
}

readRunOptions "$@"
for program in "$tessel" "$timeit"; do
  [[ -x $program ]] || { echo "$0: $program not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ref" "$work/bin"
# A copy of tessel is timed, as compare.sh does (see bench/README.md).
cp "$tessel" "$work/bin/tessel"
tessel=$work/bin/tessel

(cd "$work/ref" && "$tessel" "${templates[@]}" "$eventFile")
outputs=("$work"/ref/*)
bytes=$(cat "${outputs[@]}" | wc -c)
for dir in unchanged cp replaced; do cp -r "$work/ref" "$work/$dir"; done

timeUnchanged() { "$timeit" "$work/unchanged" "$tessel" --write-if-changed "${templates[@]}" "$eventFile"; }
timeCp() { "$timeit" "$work/cp" cp "${outputs[@]}" .; }
timeReplaced() { "$timeit" "$work/replaced" "$tessel" "${templates[@]}" "$eventFile"; }

stamps=$(stat -c '%n %y' "$work"/unchanged/*)
timeInTurn timeUnchanged unchangedTimes timeCp cpTimes timeReplaced replacedTimes

# The runs must have left every output alone, bytes and time stamps.
if [[ $(stat -c '%n %y' "$work"/unchanged/*) != "$stamps" ]] || ! diff -r "$work/ref" "$work/unchanged" >/dev/null; then
  echo "$0: tessel --write-if-changed replaced outputs" >&2
  exit 1
fi

awk -v file="$eventFile" -v files="${#outputs[@]}" -v bytes="$bytes" -v runs="$runs" \
    -v u="$(median "${unchangedTimes[@]}")" -v c="$(median "${cpTimes[@]}")" \
    -v r="$(median "${replacedTimes[@]}")" -v uc="$(ratio unchangedTimes cpTimes)" \
    -v rc="$(ratio replacedTimes cpTimes)" 'BEGIN {
  printf "%s: %d output files, %d bytes, already there, %d runs each\n", file, files, bytes, runs
  printf "  tessel --write-if-changed  median %9.3f ms\n", u / 1e6
  printf "  cp over the files          median %9.3f ms\n", c / 1e6
  printf "  tessel replacing them      median %9.3f ms\n", r / 1e6
  printf "  --write-if-changed/cp median ratio %.2f\n", uc
  printf "  replacing/cp median ratio %.2f\n", rc
}'
