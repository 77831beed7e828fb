#!/usr/bin/env bash
# Times two or more tessel programs on one event file in turn, so that all see
# the same load, and prints each one's median wall time and the median of its
# per-round ratios to the first. Built to tell small differences apart, such as
# what one part of the run costs (against a throwaway build without it).
#
# Usage: bench/paired.sh [-n ROUNDS] EVENTFILE BASE PROGRAM [PROGRAM ...]
#
# Each program runs once per round, in an emptied directory, the order rotating
# from round to round, after one untimed warm-up of each. Copies of the
# programs are timed, as compare.sh does (see bench/README.md). TIMEIT overrides
# the timing helper, which defaults to the bench build's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"

usage() {
  echo "usage: $0 [-n ROUNDS] EVENTFILE BASE PROGRAM [PROGRAM ...]" >&2
  exit 2
}

rounds=61
if [[ ${1-} == -n ]]; then
  (($# >= 2)) || usage
  rounds=$2
  shift 2
fi
(($# >= 3)) && [[ $rounds =~ ^[0-9]+$ ]] && ((rounds >= 1)) || usage
eventFile=$(realpath "$1")
shift
programs=("$@")
for program in "$timeit" "${programs[@]}"; do
  [[ -x $program ]] || { echo "$0: $program is not a program" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=${#programs[@]}
for ((p = 0; p < count; p++)); do
  mkdir "$work/out$p"
  cp "${programs[p]}" "$work/program$p"
done

timeOne() {
  rm -f "$work/out$1"/*
  "$timeit" "$work/out$1" "$work/program$1" "$eventFile"
}

for ((p = 0; p < count; p++)); do timeOne "$p" >/dev/null; done
declare -A times
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < count; k++)); do
    p=$(((r + k) % count))
    times[$p,$r]=$(timeOne "$p")
  done
done

echo "$eventFile: $rounds rounds"
for ((p = 0; p < count; p++)); do
  all=() ratios=()
  for ((r = 0; r < rounds; r++)); do
    all+=("${times[$p,$r]}")
    ratios+=("$(awk -v x="${times[$p,$r]}" -v y="${times[0,$r]}" 'BEGIN { printf "%.4f", x / y }')")
  done
  awk -v name="${programs[p]}" -v t="$(median "${all[@]}")" -v q="$(median "${ratios[@]}")" \
    'BEGIN { printf "  %-40s median %9.3f ms, ratio to the first %.4f\n", name, t / 1e6, q }'
done
