#!/usr/bin/env bash
# How the whole run grows with the number of events: for generated files of
# 1,000 to 100,000 events, of varied events and of short ones
# (tessel_genevents -short), the median wall time and peak resident set of
# tessel, per input byte as well, next to the memory limit of 3 times the
# input plus 8 MiB. Fails, naming them, if a file's peak is over its limit.
#
# Usage: bench/scaling.sh [-n RUNS] [EVENTS ...]
# TESSEL, TIMEIT and GENEVENTS override the programs, which default to the
# bench build (cmake --preset bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
genevents=${GENEVENTS:-$root/build/bench/bench/tessel_genevents}

runs=5
if [[ ${1-} == -n ]]; then
  (($# >= 2)) || { echo "usage: $0 [-n RUNS] [EVENTS ...]" >&2; exit 2; }
  runs=$2
  shift 2
fi
counts=("$@")
((${#counts[@]} > 0)) || counts=(1000 3000 10000 30000 100000)
for program in "$tessel" "$timeit" "$genevents"; do
  [[ -x $program ]] || { echo "$0: $program not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
# A copy is timed, as compare.sh does: see bench/README.md.
cp "$tessel" "$work/tessel"
tessel=$work/tessel

printf '%8s %7s %10s %11s %9s %8s %10s %9s %10s\n' events shape "input B" "output B" "time ms" \
  "ns/B" "RSS KiB" RSS/input "limit KiB"
over=()
for row in "${counts[@]/%/ varied}" "${counts[@]/%/ short}"; do
  read -r events shape <<<"$row"
  input=$work/G$events.evt
  shapeOption=()
  [[ $shape == short ]] && shapeOption=(-short)
  "$genevents" -events "$events" -seed 1 "${shapeOption[@]}" "$input"
  times=()
  peaks=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work"/out/*
    read -r ns kib < <("$timeit" -rss "$work/out" "$tessel" "$input")
    times+=("$ns")
    peaks+=("$kib")
  done
  inputBytes=$(stat -c %s "$input")
  outputBytes=$(cat "$work"/out/* | wc -c)
  peak=$(median "${peaks[@]}")
  limit=$(((3 * inputBytes + 8 * 1048576) / 1024))
  awk -v e="$events" -v shape="$shape" -v input="$inputBytes" -v out="$outputBytes" \
      -v t="$(median "${times[@]}")" -v m="$peak" -v limit="$limit" 'BEGIN {
    printf "%8d %7s %10d %11d %9.2f %8.2f %10d %9.2f %10d\n", e, shape, input, out, t / 1e6,
        t / input, m, m * 1024 / input, limit
  }'
  (($(printf '%.0f' "$peak") <= limit)) ||
    over+=("$events $shape events: peak $peak KiB over the limit of $limit KiB")
done
for line in "${over[@]}"; do echo "$0: $line" >&2; done
((${#over[@]} == 0))
