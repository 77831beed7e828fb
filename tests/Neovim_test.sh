#!/usr/bin/env bash
# The language server in Neovim's own client, headless, with the shipped
# set-up (editors/nvim): an event file with two mistakes gets their warnings
# at their places, each quick fix applied through a code action takes its
# warning away, and the buffer written holds the fixed text (Neovim_test.lua).
#
#   Neovim_test.sh EDITORS_NVIM_DIR TESSEL
set -uo pipefail

nvimdir=$(realpath "$1") tessel=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
command -v nvim >/dev/null || {
  echo "FAIL: nvim is not installed (apt-get install neovim)"
  exit 1
}
source "$here/ShellTest.sh"

# Neovim keeps its logs and state under these.
export XDG_CACHE_HOME=$scratch/cache XDG_STATE_HOME=$scratch/state XDG_DATA_HOME=$scratch/data
# A dotted import and a reserved word as an event name, past characters of
# two and four bytes in UTF-8, which the editors count in UTF-16.
cp "$here/TwoMistakes.evt" "$scratch/Sort.evt"
(cd "$scratch" && TESSEL=$tessel EVT=$scratch/Sort.evt LOG=$scratch/log \
  timeout 60 nvim --headless --clean --cmd "set runtimepath^=$nvimdir" \
  -c "luafile $here/Neovim_test.lua" </dev/null >"$scratch/nvim.out" 2>&1)
status=$?
if ((status != 0)); then
  fail "nvim ended with status $status; what it saw:"
  cat "$scratch/log" 2>/dev/null
  cat "$scratch/nvim.out"
  echo
fi
finish "Neovim shows both warnings at their places, and each quick fix takes its warning away"
