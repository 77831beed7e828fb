#!/usr/bin/env bash
# The Vim compiler plugin, run headless: ":compiler tessel" and ":make" on a
# broken event file fill the quickfix list with its warnings and its errors,
# each at its line with its type, the faults that --verify finds in the units
# among them, and write nothing into the directory.
#
#   VimCompiler_test.sh EDITORS_VIM_DIR TESSEL
#
# Fails when Vim is not installed, which the README's test command installs.
set -uo pipefail

vimdir=$(realpath "$1") tessel=$(realpath "$2")
command -v vim >/dev/null || {
  echo "FAIL: vim is not installed (apt-get install vim)"
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=$scratch/work
mkdir "$scratch/bin" "$work"
ln -s "$tessel" "$scratch/bin/tessel"

# quickfix FILE [PARAMS]: the quickfix list after :make on FILE, with PARAMS
# as g:tessel_makeprg_params, one entry a line: "name:line:type:text" (type w
# for a warning, e for an error, empty for a text).
quickfix() {
  (cd "$work" && PATH="$scratch/bin:$PATH" vim -Nu NONE -i NONE -es \
    -c "set runtimepath^=$vimdir" -c "let g:tessel_makeprg_params = '${2-}'" -c "edit $1" \
    -c 'compiler tessel' -c 'silent make' \
    -c "call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . ':' . e.lnum . ':' . e.type . ':' . e.text}), '$scratch/qf.txt')" \
    -c 'qall!' </dev/null >/dev/null 2>&1
  cat "$scratch/qf.txt")
}

failures=0
check() {
  local got=$1 expected=$2
  if [[ $got != "$expected" ]]; then
    echo "FAIL: quickfix list"
    diff <(echo "$expected") <(echo "$got")
    failures=$((failures + 1))
  fi
}

printf 'OUTPUT Swap (i: INTEGER);\nUPDATE Swap;\nOUTPUT Mark (ok: BOOLEAN)\n' >"$work/Broken.evt"
check "$(quickfix Broken.evt)" \
  "Broken.evt:4:e:syntax error, expected ';', but found <EOF>"

printf 'OUTPUT Swap (i: INTEGER);\nUPDATE Swap;\nOUTPUT Mark (ok: BOOLEAN);\n' >"$work/Warned.evt"
check "$(quickfix Warned.evt)" \
  "Warned.evt:2:w:event \"Swap\" makes WarnedViewClass.m3 declare \"Swap\" twice in one scope, where the output event Swap on line 1 makes it too: rename one of them
Warned.evt:3:w:argument \"ok\" of Mark is printed with ParloFmt.Bool, but WarnedTranscriptView.m3 does not import ParloFmt: add IMPORT ParloFmt"

printf 'ALGDATA\n  a: INTEGER;\n\n  b: INTEGER;\n' >"$work/Data.evt"
check "$(quickfix Data.evt)" \
  "Data.evt:4:e:syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found <identifier> = \"b\"
Data.evt:0::tessel: hint: the blank line 3 ended the ALGDATA section, so what follows it is read as events; if it belongs to the section, remove that blank line"

# An ALGDATA declaration that the reader takes as text and the check of the
# unit does not, with the options of a build.
mkdir "$work/units"
printf 'ALGDATA\n  a: INTEGER := ;\n\nOUTPUT Swap (i: INTEGER);\n' >"$work/Verified.evt"
check "$(quickfix Verified.evt "--verify -o units")" \
  "units/VerifiedAlgClass.i3:28:e:expected an expression, found ';' (from built-in AlgClass.i3, line 32)"

# Warned.evt alone would have had its units written.
listed=$(cd "$work" && find . -mindepth 1 -printf '%P\n' | sort)
if [[ $listed != "$(printf '%s\n' Broken.evt Data.evt Verified.evt Warned.evt units)" ]]; then
  echo "FAIL: :make wrote into the directory, which holds:"
  echo "$listed"
  failures=$((failures + 1))
fi

((failures == 0)) || exit 1
echo "the quickfix list holds every warning and error at its line, with its type, and :make writes nothing"
