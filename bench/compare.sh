#!/usr/bin/env bash
# Whole-process comparison: tessel on an event file against cp of the same
# output files, the floor for a process that writes those bytes.
#
# Usage: bench/compare.sh [-n RUNS] [-templates DIR] EVENTFILE
#
# Each run starts in an empty directory; the runs of the two commands are
# interleaved (the order alternates), after one untimed warm-up of each.
# Prints the median wall times and the median of the per-run ratios.
# TESSEL and TIMEIT override the program and the timing helper, which
# default to the bench build (cmake --preset bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tessel=${TESSEL:-$root/build/bench/tessel}
timeit=${TIMEIT:-$root/build/bench/bench/tessel_timeit}

usage() {
  echo "usage: $0 [-n RUNS] [-templates DIR] EVENTFILE" >&2
  exit 2
}

runs=21
templates=()
eventFile=
while (($# > 0)); do
  case $1 in
    -n) (($# >= 2)) || usage; runs=$2; shift 2 ;;
    -templates) (($# >= 2)) || usage; templates=(-templates "$(realpath "$2")"); shift 2 ;;
    -*) usage ;;
    *) [[ -z $eventFile ]] || usage; eventFile=$(realpath "$1"); shift ;;
  esac
done
[[ -n $eventFile && $runs -ge 1 ]] || usage
for program in "$tessel" "$timeit"; do
  [[ -x $program ]] || { echo "$0: $program not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ref" "$work/tessel" "$work/cp"

# The reference outputs, whose bytes cp copies.
(cd "$work/ref" && "$tessel" "${templates[@]}" "$eventFile")
outputs=("$work"/ref/*)
bytes=$(cat "${outputs[@]}" | wc -c)

timeTessel() {
  rm -f "$work"/tessel/*
  "$timeit" "$work/tessel" "$tessel" "${templates[@]}" "$eventFile"
}

timeCp() {
  rm -f "$work"/cp/*
  "$timeit" "$work/cp" cp "${outputs[@]}" .
}

timeTessel >/dev/null
timeCp >/dev/null
tesselTimes=()
cpTimes=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    tesselTimes+=("$(timeTessel)")
    cpTimes+=("$(timeCp)")
  else
    cpTimes+=("$(timeCp)")
    tesselTimes+=("$(timeTessel)")
  fi
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratios=()
for ((i = 0; i < runs; i++)); do
  ratios+=("$(awk -v t="${tesselTimes[i]}" -v c="${cpTimes[i]}" 'BEGIN { printf "%.4f", t / c }')")
done

awk -v file="$eventFile" -v files="${#outputs[@]}" -v bytes="$bytes" -v runs="$runs" \
    -v t="$(median "${tesselTimes[@]}")" -v c="$(median "${cpTimes[@]}")" \
    -v r="$(median "${ratios[@]}")" 'BEGIN {
  printf "%s: %d output files, %d bytes, %d runs each\n", file, files, bytes, runs
  printf "  tessel  median %9.3f ms\n", t / 1e6
  printf "  cp      median %9.3f ms\n", c / 1e6
  printf "  tessel/cp median ratio %.2f\n", r
}'
