#!/usr/bin/env bash
# The parse as a run pays for it (tessel_parserun), with and without large
# pages, each in a fresh process: RUNS of each (default 21), in turn, after
# one untimed warm-up of each. Prints the median wall and processor times,
# input megabytes (10^6 bytes) per second at each, and the median faults.
#
# Usage: bench/parse.sh [-n RUNS] EVENTFILE
# PARSERUN overrides the program, which defaults to the bench build's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
parserun=${PARSERUN:-$root/build/bench/bench/tessel_parserun}

usage() {
  echo "usage: $0 [-n RUNS] EVENTFILE" >&2
  exit 2
}

readRunOptions "$@"
((${#templates[@]} == 0)) || usage
[[ -x $parserun ]] || { echo "$0: $parserun not built" >&2; exit 1; }

modes=(-small-pages "")
declare -A times cpus faults
bytes=0
for mode in "${modes[@]}"; do "$parserun" $mode "$eventFile" >/dev/null; done
for ((i = 0; i < runs; i++)); do
  for ((k = 0; k < 2; k++)); do
    m=$(((i + k) % 2))
    # shellcheck disable=SC2086 # the empty mode is no argument
    read -r bytes ns cpu n < <("$parserun" ${modes[m]} "$eventFile")
    times[$m]+=" $ns"
    cpus[$m]+=" $cpu"
    faults[$m]+=" $n"
  done
done

echo "$eventFile: $bytes bytes, $runs runs each"
for m in 0 1; do
  # shellcheck disable=SC2086 # the lists are words
  awk -v name="${modes[m]:-large pages}" -v t="$(median ${times[$m]})" \
      -v c="$(median ${cpus[$m]})" -v f="$(median ${faults[$m]})" -v bytes="$bytes" 'BEGIN {
    printf "  %-12s wall %7.3f ms, %6.1f MB/s; processor %7.3f ms, %6.1f MB/s; %5d faults\n",
        name, t / 1e6, bytes / t * 1e3, c / 1e6, bytes / c * 1e3, f
  }'
done
