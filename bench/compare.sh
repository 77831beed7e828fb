#!/usr/bin/env bash
# Whole-process comparison: tessel on an event file against cp of the same
# output files, and against the floor, a program that writes the same byte
# counts into the same file names from memory, in writes as large as tessel's.
#
# Usage: bench/compare.sh [-n RUNS] [-templates DIR] EVENTFILE
#
# Each run starts in an empty directory; the runs of the three commands are
# interleaved (the order rotates), after one untimed warm-up of each.
# Prints the median wall times and the medians of the per-run ratios.
# TESSEL, TIMEIT and FLOOR override the program, the timing helper and the
# floor writer, which default to the bench build (cmake --preset bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
floor=${FLOOR:-$root/build/bench/bench/tessel_floor}

usage() {
  echo "usage: $0 [-n RUNS] [-templates DIR] EVENTFILE" >&2
  exit 2
}

readRunOptions "$@"
for program in "$tessel" "$timeit" "$floor"; do
  [[ -x $program ]] || { echo "$0: $program not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ref" "$work/tessel" "$work/cp" "$work/floor" "$work/bin"

# Copies of the two programs are timed, as an installed program is one: the
# file that the linker wrote starts measurably slower on a small input (see
# bench/README.md), and cp is an installed program too.
cp "$tessel" "$work/bin/tessel"
cp "$floor" "$work/bin/floor"
tessel=$work/bin/tessel
floor=$work/bin/floor

# The reference outputs, whose bytes cp copies.
(cd "$work/ref" && "$tessel" "${templates[@]}" "$eventFile")
outputs=("$work"/ref/*)
bytes=$(cat "${outputs[@]}" | wc -c)
sizes=()
for output in "${outputs[@]}"; do sizes+=("$(basename "$output")" "$(stat -c %s "$output")"); done

timeTessel() {
  rm -f "$work"/tessel/*
  "$timeit" "$work/tessel" "$tessel" "${templates[@]}" "$eventFile"
}

timeCp() {
  rm -f "$work"/cp/*
  "$timeit" "$work/cp" cp "${outputs[@]}" .
}

timeFloor() {
  rm -f "$work"/floor/*
  "$timeit" "$work/floor" "$floor" "${sizes[@]}"
}

timeInTurn timeTessel tesselTimes timeCp cpTimes timeFloor floorTimes

awk -v file="$eventFile" -v files="${#outputs[@]}" -v bytes="$bytes" -v runs="$runs" \
    -v t="$(median "${tesselTimes[@]}")" -v c="$(median "${cpTimes[@]}")" \
    -v f="$(median "${floorTimes[@]}")" -v tc="$(ratio tesselTimes cpTimes)" \
    -v fc="$(ratio floorTimes cpTimes)" -v tf="$(ratio tesselTimes floorTimes)" 'BEGIN {
  printf "%s: %d output files, %d bytes, %d runs each\n", file, files, bytes, runs
  printf "  tessel  median %9.3f ms\n", t / 1e6
  printf "  cp      median %9.3f ms\n", c / 1e6
  printf "  floor   median %9.3f ms\n", f / 1e6
  printf "  tessel/cp median ratio %.2f\n", tc
  printf "  floor/cp median ratio %.2f\n", fc
  printf "  tessel/floor median ratio %.2f\n", tf
}'
