#!/usr/bin/env bash
# The language server in Emacs with eglot, in batch mode, with the shipped
# set-up (editors/emacs/tessel-mode.el): an event file with two mistakes gets
# their warnings in Flymake at their places, each quick fix applied through
# eglot-code-actions takes its warning away, and the buffer saved holds the
# fixed text (Emacs_test.el).
#
#   Emacs_test.sh EDITORS_EMACS_DIR TESSEL
set -uo pipefail

emacsdir=$(realpath "$1") tessel=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
command -v emacs >/dev/null || {
  echo "FAIL: emacs is not installed (apt-get install emacs-nox elpa-eglot)"
  exit 1
}
compgen -G '/usr/share/emacs/site-lisp/elpa/eglot-*' >/dev/null || {
  echo "FAIL: eglot is not installed (apt-get install elpa-eglot)"
  exit 1
}
source "$here/ShellTest.sh"

# A dotted import and a reserved word as an event name, past characters of
# two and four bytes in UTF-8, which the editors count in UTF-16.
cp "$here/TwoMistakes.evt" "$scratch/Sort.evt"
(cd "$scratch" && HOME=$scratch TESSEL=$tessel EVT=$scratch/Sort.evt LOG=$scratch/log SCRATCH=$scratch \
  timeout 60 emacs -Q --batch -l "$emacsdir/tessel-mode.el" -l "$here/Emacs_test.el" \
  </dev/null >"$scratch/emacs.out" 2>&1)
status=$?
if ((status != 0)); then
  fail "emacs ended with status $status; what it saw:"
  cat "$scratch/log" 2>/dev/null
  cat "$scratch/emacs.out"
  echo
fi
finish "eglot shows both warnings at their places, and each quick fix takes its warning away"
