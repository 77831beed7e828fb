#!/usr/bin/env bash
# The Vim compiler plugin, run headless: ":compiler tessel" and ":make" on a
# broken event file fill the quickfix list with its warnings and its error,
# each at its line.
#
#   VimCompiler_test.sh EDITORS_VIM_DIR TESSEL
#
# Exit status 77 (a skipped test) when Vim is not installed.
set -uo pipefail

vimdir=$(realpath "$1") tessel=$(realpath "$2")
command -v vim >/dev/null || {
  echo "SKIP: vim is not installed"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$tessel" "$work/bin/tessel"

# quickfix FILE: the quickfix list after :make on FILE, one entry a line:
# "name:line:type:text" (type w for a warning, empty for an error or a text).
quickfix() {
  (cd "$work" && PATH="$work/bin:$PATH" vim -Nu NONE -i NONE -es \
    -c "set runtimepath^=$vimdir" -c "edit $1" -c 'compiler tessel' -c 'silent make' \
    -c 'call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . ":" . e.lnum . ":" . e.type . ":" . e.text}), "qf.txt")' \
    -c 'qall!' </dev/null >/dev/null 2>&1
  cat "$work/qf.txt")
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
  "Broken.evt:4::syntax error, expected ';', but found <EOF>"

printf 'OUTPUT Swap (i: INTEGER);\nUPDATE Swap;\nOUTPUT Mark (ok: BOOLEAN);\n' >"$work/Warned.evt"
check "$(quickfix Warned.evt)" \
  "Warned.evt:2:w:event \"Swap\" makes WarnedViewClass.m3 declare \"Swap\" twice in one scope, where the output event Swap on line 1 makes it too: rename one of them
Warned.evt:3:w:argument \"ok\" of Mark is printed with ParloFmt.Bool, but WarnedTranscriptView.m3 does not import ParloFmt: add IMPORT ParloFmt"

printf 'ALGDATA\n  a: INTEGER;\n\n  b: INTEGER;\n' >"$work/Data.evt"
check "$(quickfix Data.evt)" \
  "Data.evt:4::syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found <identifier> = \"b\"
Data.evt:0::tessel: hint: the blank line 3 ended the ALGDATA section, so what follows it is read as events; if it belongs to the section, remove that blank line"

((failures == 0)) || exit 1
echo "the quickfix list holds every warning and error at its line"
