#!/usr/bin/env bash
# The bash completion offers every option that tessel --help lists, and no
# other; after an option that takes a directory, directories; after the
# Parlo options, scripts; after one that takes a format, the formats that
# the program knows; elsewhere event files.
#
# Usage: Completion_test.sh TESSEL COMPLETION_FILE
set -uo pipefail

tessel=$1 completion=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"
cd "$scratch" || exit 1

mkdir views 'my dir'
touch Sort.evt Heap.evt Fancy.prl notes.txt views/Deep.prl

# complete WORD...: what the completion offers for the last word of
# "tessel WORD...", sorted, one a line.
complete_words() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=(tessel "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _tessel
    printf "%s\n" "${COMPREPLY[@]}" | sort' bash "$completion" "$@"
}

expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [[ $got == "$want" ]] || fail "tessel $* <TAB> gave [${got//$'\n'/ }], expected [${want//$'\n'/ }]"
}

lines() { printf '%s\n' "$@" | sort; }

registered=$(bash --norc --noprofile -c 'source "$1" && complete -p tessel' bash "$completion")
[[ $registered == "complete -F _tessel tessel" ]] || fail "complete -p tessel: $registered"

# The option lines of --help: "  -o, --output-dir DIR", "  --depfile FILE   text".
options=() dirs=() files=() formats=()
while IFS= read -r line; do
  [[ $line =~ ^\ \ (-[^\ ]*(,\ -[^\ ]*)*)(\ ([A-Z]+))?(\ |$) ]] || continue
  value=${BASH_REMATCH[4]}
  IFS=', ' read -r -a spellings <<<"${BASH_REMATCH[1]}"
  for spelling in "${spellings[@]}"; do
    options+=("$spelling")
    [[ $value == DIR ]] && dirs+=("$spelling")
    [[ $value == FILE ]] && files+=("$spelling")
    [[ $value == FORMAT ]] && formats+=("$spelling")
  done
done < <("$tessel" --help)
((${#options[@]} >= 10)) || fail "only ${#options[@]} options read from --help: ${options[*]}"

expect "$(lines "${options[@]}")" -
expect "$(lines $(printf '%s\n' "${options[@]}" | grep '^--'))" Sort --
for option in "${dirs[@]}"; do
  expect "$(lines 'my dir' views)" "$option" ''
  [[ $option == --* ]] && expect "$(lines 'my dir' views)" "$option" = ''
done
for option in "${files[@]}"; do
  case $option in
    -Parlo | -Parlo3D) expect "$(lines Fancy.prl 'my dir' views)" "$option" '' ;;
    *) expect "$(lines Fancy.prl Heap.evt 'my dir' notes.txt Sort.evt views)" "$option" '' ;;
  esac
done
# The formats as the refusal of an unknown one names them: "the formats are
# text, json and sarif".
refusal=$("$tessel" --diagnostics-format=none 2>&1)
known=${refusal##*the formats are }
[[ $known != "$refusal" ]] || fail "no formats named in [$refusal]"
read -r -a named <<<"${known//,/ }"
named=("${named[@]/and/}")
((${#formats[@]} == 1)) || fail "${#formats[@]} options take a FORMAT: ${formats[*]}"
for option in "${formats[@]}"; do
  expect "$(lines ${named[*]})" "$option" ''
  expect "$(lines sarif)" "$option" = s
done
expect "$(lines views/Deep.prl)" -Parlo3D views/
expect "$(lines Heap.evt 'my dir' Sort.evt views)" -3D ''
expect "$(lines Sort.evt)" -o views S
# After "--" every word is an event file.
touch -- -x.evt
expect "-x.evt" -- -

finish "${#options[@]} options of --help completed, ${#dirs[@]} taking a directory, ${#files[@]} a file, ${#formats[@]} a format"
