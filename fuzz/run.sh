#!/usr/bin/env bash
# Builds the libFuzzer programs with Clang in build/fuzz and runs each fuzzer
# named (all of them by default) for SECONDS (default 60) on a copy of its
# corpus. Stops with a non-zero status at the first fuzzer that finds a crash
# or a broken invariant; the input is then in build/fuzz/fuzz/run-<name>/crash-*.
#   usage: fuzz/run.sh [SECONDS [NAME...]]
set -euo pipefail
seconds="${1:-60}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS [NAME...]]" >&2; exit 2; }
names=(eventfile check template writer verify commit lsp)
if (($# > 1)); then names=("${@:2}"); fi
cd "$(dirname "$0")/.."

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DTESSEL_FUZZ=ON -DTESSEL_BUILD_TESTS=OFF \
  -DTESSEL_WERROR=ON -DTESSEL_FUZZ_SECONDS="$seconds"
for name in "${names[@]}"; do
  echo "== fuzz_$name for $seconds s"
  cmake --build build/fuzz --target "fuzz-$name"
done
