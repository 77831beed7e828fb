#!/usr/bin/env bash
# make and ninja read a depfile of tessel back as the names tessel wrote, for
# names with blanks, "$", "#", ":", "%" and backslashes in them.
#
# Usage: Depfile_test.sh TESSEL
set -uo pipefail

tessel=$1
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"

# Stamps every prerequisite old and every target new.
settle() {
  touch -d '2001-01-01 00:00:00' "${prerequisites[@]}"
  touch -d '2002-01-01 00:00:00' "${targets[@]}"
}

# make: each target is out of date exactly when one prerequisite is newer. The
# rule of last resort gives every target a recipe, without which it never is.
# A name misread is a file that does not exist, and so is always out of date,
# or a target of no rule, which never is.
check_make() {
  printf 'include deps.d\n%%:: ; @true\n' >Makefile
  for target in "${targets[@]}"; do
    settle
    make -q -- "$target" 2>/dev/null || fail "make: $target is not up to date"
    for prerequisite in "${prerequisites[@]}"; do
      settle
      touch -d '2003-01-01 00:00:00' "$prerequisite"
      make -q -- "$target" 2>/dev/null
      status=$?
      ((status == 1)) || fail "make -q $target after touching $prerequisite: status $status"
    done
  done
}

ninja_path() {
  local path=${1//\$/\$\$}
  path=${path// /\$ }
  printf '%s' "${path//:/\$:}"
}

# ninja: the prerequisites that it records, and, in each mode given ("" for a
# depfile without "deps"), the targets that it checks the depfile against
# when it loads it again.
check_ninja() {
  # The command is a script, so that its arguments need no quoting for ninja.
  printf '#!/bin/bash\nexec %s\n' "$(printf '%q ' "${run[@]}")" >generate
  chmod +x generate
  for mode in "$@"; do
    rm -rf .ninja_deps .ninja_log deps.d "${targets[@]}"
    {
      printf 'rule tessel\n  command = ./generate\n  depfile = deps.d\n  %s\n' "$mode"
      printf 'build'
      for target in "${targets[@]}"; do printf ' %s' "$(ninja_path "$target")"; done
      printf ': tessel\n'
    } >build.ninja
    ninja >/dev/null || fail "ninja ($mode) failed"
    if [[ $mode ]]; then
      recorded=$(ninja -t deps | sed -n 's/^    //p')
      # Once for each target.
      [[ $recorded == "$(printf '%s\n' "${prerequisites[@]}" "${prerequisites[@]}")" ]] ||
        fail "ninja -t deps recorded:"$'\n'"$recorded"
    fi
    [[ $(ninja -n) == "ninja: no work to do." ]] || fail "ninja ($mode): $(ninja -n -d explain 2>&1)"
    for prerequisite in "${prerequisites[@]}"; do
      touch -d 'now + 1 minute' "$prerequisite"
      [[ $(ninja -n) == *"[1/1]"* ]] || fail "ninja ($mode) misses $prerequisite"
      ninja >/dev/null || fail "ninja ($mode) failed"
      touch -d '2001-01-01 00:00:00' "$prerequisite"
    done
  done
}

# Generates the units of IN/ALG.evt into OUT from the templates in TEMPLATES,
# with the depfile deps.d, and checks that make and then ninja, in each mode
# given, read it back.
check() {
  local in=$1 templates=$2 out=$3 alg=$4
  shift 4
  cd "$(mktemp -d "$scratch/XXXX")" || exit 1
  mkdir -p "$in" "$templates" "$out"
  printf 'OUTPUT Swap (i, j: INTEGER);\n' >"$in/$alg.evt"
  for name in LineoView.i3 LineoView.m3; do printf '%s #(_ALGNAME_)\n' "$name" >"$templates/$name"; done
  targets=("$out/${alg}FLineoView.i3" "$out/${alg}FLineoView.m3")
  prerequisites=("$in/$alg.evt" "$templates/LineoView.i3" "$templates/LineoView.m3")
  run=("$tessel" -templates "$templates" -Lineo F -o "$out" --depfile deps.d "$in/$alg")

  "${run[@]}" || fail "tessel failed"
  listed=$("$tessel" -templates "$templates" -Lineo F -o "$out" --list-outputs "$in/$alg")
  [[ $listed == "$(printf '%s\n' "${targets[@]}")" ]] || fail "listed: $listed"
  check_make
  check_ninja "$@"
  checked=$((checked + 1))
}

checked=0
check 'in $put#1:%' 'tem\plates $#:%' 'o ut$#:' 'So r:t' "deps = gcc" ""
# ninja keeps the backslash that make needs before a "%" of a target, so it
# reads these targets only where it reads none, with "deps = gcc".
check 'in' 'tem plates' 'o%ut' '50% :#$' "deps = gcc"

finish "make and ninja read back the names of $checked depfiles"
