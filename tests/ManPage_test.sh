#!/usr/bin/env bash
# Checks of the manual page.
#
#   ManPage_test.sh lint PAGE
#     The page formats without a single warning under groff and mandoc.
#   ManPage_test.sh diagnostics PAGE TESSEL SORT_EVT
#     Runs the program into each error it can reach without fault injection
#     (SORT_EVT is a valid event file) and checks that the fixed parts of the
#     message it prints, byte for byte, are what the page's DIAGNOSTICS section
#     says.
#
# Fails when a formatter is not installed, which the README's test command
# installs.
set -uo pipefail

mode=$1 page=$2
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

need() {
  command -v "$1" >/dev/null || {
    echo "FAIL: $1 is not installed"
    exit 1
  }
}

finish() {
  if ((failures)); then
    echo "$failures failed"
    exit 1
  fi
  echo "$1"
}

lint() {
  need groff
  need mandoc
  local warnings
  warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff failed"
  [[ -z $warnings ]] || fail "groff -ww:"$'\n'"$warnings"
  warnings=$(mandoc -T lint "$page" 2>&1) || fail "mandoc -T lint failed"
  [[ -z $warnings ]] || fail "mandoc -T lint:"$'\n'"$warnings"
  finish "groff -ww and mandoc -T lint report nothing"
}

# The page as plain text, one paragraph a line, so that no message is broken.
render() {
  groff -man -Tutf8 -rLL=4000n -P-cbou "$page" 2>/dev/null
}

# expect SETUP ARGS FRAGMENT...: in a fresh directory, runs SETUP (shell code),
# then the program with ARGS (split at blanks). The run must fail with a line
# that begins with "tessel: " and holds every FRAGMENT, and every FRAGMENT
# must appear in the page.
expect() {
  local setup=$1 args=$2
  shift 2
  local dir line status fragment
  dir=$(mktemp -d -p "$scratch")
  # Not in a || list, which would switch set -e off.
  (cd "$dir" && set -e && eval "$setup")
  status=$?
  ((status == 0)) || fail "setup [$setup] failed"
  # shellcheck disable=SC2086 # the arguments are split at blanks on purpose
  line=$(cd "$dir" && "$tessel" $args 2>&1)
  status=$?
  ((status == 1)) || fail "tessel $args: exit status $status, expected 1"
  [[ $line == "tessel: "* ]] || fail "tessel $args: printed [$line]"
  for fragment in "$@"; do
    [[ $line == *"$fragment"* ]] || fail "tessel $args: [$line] lacks [$fragment]"
    grep -qF -- "$fragment" "$scratch/page.txt" ||
      fail "the page lacks [$fragment] (tessel $args: [$line])"
  done
}

# A one-line event file Bad.evt holding TEXT.
evt() { printf 'printf %%s %q > Bad.evt' "$1"; }

repeat() { head -c "$1" /dev/zero | tr '\0' "$2"; }

# A template whose one import name is a character too long. Its "$" line
# follows a line feed, since a "$" that begins the output is plain text.
long_import() { printf '\n$%s\n!\n' "$(repeat 1025 x)"; }

# syntax TEXT EXPECTED FOUND: Bad.evt holding TEXT fails with a syntax error.
syntax() {
  expect "$(evt "$1")" Bad "syntax error, expected " "$2" ", but found " "$3"
}

diagnostics() {
  need groff
  tessel=$1
  local sort
  sort="cp '$(realpath "$2")' Sort.evt"
  scratch=$(mktemp -d)
  trap 'while read -r disk; do umount "$disk"; done <"$scratch/disks"; rm -rf "$scratch"' EXIT
  : >"$scratch/disks"
  render >"$scratch/page.txt" || fail "groff cannot render the page"

  expect : "" "no input files specified"
  expect : "Sort -templates" 'missing directory after "-templates"'
  expect : "-Parlo" 'missing file after "-Parlo"'
  expect : "-Parlo3D" 'missing file after "-Parlo3D"'
  expect : "-Lineo" 'missing file after "-Lineo"'
  expect : "Sort.txt" "input file has unrecognized extension: "
  expect : "-3d" "unable to open input file: "
  expect "mkdir Dir.evt" Dir "file " ", line " "problem reading event file: "

  # Every expected text, and the printed forms of the tokens found.
  syntax "IMPORT A B;" "',' or ';' in IMPORT list" '<identifier> = "'
  syntax "OUTPUT A; IMPORT B;" "OUTPUT, PROCEDURE, UPDATE, or FEEDBACK" IMPORT
  syntax "foo" "IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK" '<identifier> = "'
  syntax "OUTPUT [12] Foo;" "closing ']'" '<digit> = "'
  syntax "OUTPUT [] Foo;" "event priority [0..9]" "']'"
  syntax "OUTPUT (a);" "event name" "'('"
  syntax "OUTPUT Foo" "';'" "<EOF>"
  syntax "OUTPUT Foo(;);" "argument name" "';'"
  syntax "OUTPUT Foo(a INTEGER);" "':' type name" '<identifier> = "'
  syntax "OUTPUT Foo(a: ,);" "type name" "','"
  syntax "OUTPUT Foo(a: Point);" "print procedure for type " "')'"
  syntax "OUTPUT Foo(a: INTEGER [Fmt.Int:]);" "closing ']'" "':'"
  syntax "OUTPUT Foo(a: INTEGER a);" "';' or ')'" '<identifier> = "'
  syntax "OUTPUT Foo(a: INTEGER) VALUE;" "';'" VALUE
  syntax "OUTPUT Foo(READONLY :);" "argument name" "':'"

  expect "$(evt 'IMPORT $;')" Bad "illegal character: 8_"
  expect "$(evt '(* open')" Bad "EOF encountered in comment"
  expect "$(evt "IMPORT $(repeat 257 x);")" Bad "identifier too long" \
    "hint: an identifier has at most 256 characters; this one has "
  expect "$(evt 'OUTPUT A; // x')" Bad \
    'hint: "//" begins no comment in an event file: comments are written (* ... *)'
  expect "printf '\\357\\273\\277OUTPUT A;' >Bad.evt" Bad \
    "hint: a UTF-8 byte order mark (the bytes 0xEF 0xBB 0xBF) starts no token: save the file without it"
  expect "printf 'OUTPUT A;\\0OUTPUT B;' >Bad.evt" "-Werror Bad" \
    "tessel: file " ", line " ": warning: " "a NUL byte ends the event file here; the " \
    " bytes after it are ignored"

  # The notes of --fix come before the warnings that remain, which -Werror makes fatal.
  expect "$(evt 'OUTPUT BEGIN (END: INTEGER); UPDATE A; UPDATE A;')" "--fix -Werror Bad" \
    "tessel: note: " ": applied " " fixes"
  expect "printf 'OUTPUT BEGIN;\\0x' >Bad.evt" "--fix -Werror Bad" "tessel: note: " \
    ": the input ends at a NUL byte on line " \
    ", and the bytes from there on were never read, so no fix was applied"

  expect : "Sort -o" 'missing directory after "-o"'
  expect : "--output-dir" 'missing directory after "--output-dir"'
  expect : "--depfile" 'missing file after "--depfile"'
  expect "$sort" "-o gen Sort" "output directory does not exist: "
  expect "$sort" "-o Sort.evt Sort" "output directory is not a directory: "
  expect "$sort" "--depfile none/Sort.d Sort" "unable to write depfile "
  expect "$sort; mkdir Sort.d" "--depfile Sort.d Sort" "depfile " \
    " is not a regular file; name a file for the make rule"
  expect "$sort" "--depfile Sort.evt Sort" "depfile " \
    " is also a file that the run reads or writes (" "); name another file for the make rule"
  expect "$sort; cp Sort.evt \"Tom's.evt\"" "--depfile Sort.d Tom's" 'depfile cannot name "' \
    'ninja cannot read'
  expect : "--depfile= Sort" 'empty file name after "--depfile"'
  expect : "--diagnostics-format=xml Sort" 'unknown diagnostics format "' \
    '"; the formats are text, json and sarif'
  expect : "--diagnostics-format" 'missing format after "--diagnostics-format"'
  expect : "--diagnostics-format=json --diagnostics-file" 'missing file after "--diagnostics-file"'
  expect : "--diagnostics-format=json --diagnostics-file= Sort" \
    'empty file name after "--diagnostics-file"'
  expect : "--diagnostics-file=d.json Sort" \
    "--diagnostics-file takes the data of --diagnostics-format=json or sarif; add one of them"
  expect : "--diagnostics-format=sarif --list-outputs Sort" \
    " both write to standard output; send the diagnostics to a file with --diagnostics-file FILE"
  expect "$sort" "--diagnostics-format=sarif --diagnostics-file=Sort.evt Sort" "diagnostics file " \
    " is also a file that the run reads or writes (" "); name another file for the diagnostics"
  expect "$sort; mkdir d.json" "--diagnostics-format=json --diagnostics-file=d.json Sort" \
    "unable to open output file: " "tessel: note: " ": Is a directory"
  expect : "--dump-templates=" 'empty directory name after "--dump-templates"'
  expect "$sort; mkdir SortAlgClass.i3" Sort "unable to open output file: " \
    "tessel: note: " ": Is a directory"
  expect "$sort; ln -s /dev/full SortAlgClass.i3" Sort "unable to open output file: " \
    "not a regular file"
  # A full disk needs a small file system of its own, which only root may mount.
  # The output is buffered: only a template larger than the buffer fails in a write.
  if ((EUID == 0)); then
    mkdir "$scratch/big" && repeat 200000 x >"$scratch/big/AlgClass.i3"
    local full="mount -t tmpfs -o size=64k tessel-test \"\$PWD\" && echo \"\$PWD\" >>'$scratch/disks'"
    full+=" && cd \"\$PWD\" && $sort && (repeat 200000 x >filler 2>/dev/null || :)"
    expect "$full" Sort "unable to close output file: " "No space left on device"
    expect "$full" "-templates $scratch/big Sort" "unable to write file "
  fi
  # Standard output that cannot be written fails the run.
  line=$(cd "$scratch" && "$tessel" --list-outputs Sort 2>&1 >/dev/full)
  status=$?
  ((status == 1)) || fail "tessel --list-outputs Sort >/dev/full: exit status $status, expected 1"
  [[ $line == "tessel: write error: No space left on device" ]] ||
    fail "tessel --list-outputs Sort >/dev/full: printed [$line]"
  grep -qF -- "write error: " "$scratch/page.txt" || fail "the page lacks [write error: ]"
  expect "$sort; mkdir t" "-templates t Sort" "unable to open input file: "
  expect "$sort; mkdir -p t/AlgClass.i3" "-templates t Sort" "unable to read "
  expect "$sort; mkdir t; echo '#}' >t/AlgClass.i3" "-templates t Sort" \
    "tessel: bad template file " ", line " '"#}" with no loop open'
  expect "$sort; mkdir t; printf '#{\\n#{_UPDATE\\n' >t/AlgClass.i3" "-templates t Sort" \
    '" inside the event loop of line ' ': only "#{", an argument loop, may stand in an event loop'
  expect "$sort; mkdir t; printf '#{\\n#{\\n#{\\n' >t/AlgClass.i3" "-templates t Sort" \
    '" inside the argument loop of line ' ": loops nest two levels at most"
  expect "$sort; mkdir t; echo '#(_EVENT_)' >t/AlgClass.i3" "-templates t Sort" \
    '" outside an event loop'
  expect "$sort; mkdir t; echo '#(_ARGFMT_)' >t/AlgClass.i3" "-templates t Sort" \
    '" outside an argument loop'
  expect "$sort; mkdir t; long_import >t/AlgClass.i3" "-templates t Sort" \
    "tessel: imported interface name too long! (" ", line " ": 1,025 characters, the limit is 1,024)"

  # Template warnings, made fatal by -Werror.
  local sloppy='x\n#(_EVNET_)\n$Fmt.T\n#(_VIEWNAME_)\n#{ #(_EVENT_)\n#|\n'
  expect "$sort; mkdir t; printf '$sloppy' >t/AlgClass.i3" "-Werror -templates t Sort" \
    "tessel: file " ", line " ": warning: " \
    '" is not a placeholder and is copied as it stands; did you mean ' \
    '" names no interface: an interface name is a letter followed by letters, digits and "_"' \
    '"#(_VIEWNAME_)" writes nothing here: only the units of -Parlo, -Parlo3D and -Lineo have a view name' \
    '" writes nothing: the rest of a "' '" line is ignored; put it on a line of its own' \
    '"#|" outside an argument loop skips everything up to the next "#}" line; a separator belongs in a "#{" loop inside an event loop' \
    '" opens a loop that is never closed: it runs once, for the first ' \
    ', up to the end of the template; end the loop with a "#}" line' \
    "tessel: warnings treated as errors (-Werror); nothing written for "
  expect "$sort; mkdir t; printf '\$Fmt\\n' >t/AlgClass.i3" "-Werror -templates t Sort" \
    '" is copied as text: a "$" line only starts an import list after a line feed; put a line before it'
  local slips='x\n#(_IMPORTS_)\n$Wr\nP();\n!\n#{_Output\n  #}\n$Fmt\n'
  expect "$sort; mkdir t; printf '$slips' >t/AlgClass.i3" "-Werror -templates t Sort" \
    '" is taken for an interface name and not written: the import list that line ' \
    ' opens is still open; ' 'move line ' ' above the "#(_IMPORTS_)" of line ' \
    '" is not a directive: its line is read as "' \
    '" and the rest of the line is ignored; did you mean ' \
    '" is copied as text: a line directive counts only at the very start of its line; remove the blanks before "' \
    '" opens an import list that is never closed: its names are lost, and every line after it is taken for a name and not written; ' \
    'move it above the "#(_IMPORTS_)" of line '
  expect "$sort; mkdir t; printf 'x\\n\$Wr\\nP();\\n!\\n\$Fmt\\n' >t/AlgClass.i3" \
    "-Werror -templates t Sort" 'end the list before it with a line "#(_IMPORTS_)"' \
    'end the list with a line "#(_IMPORTS_)"'

  # A unit that does not parse, with --verify.
  expect "$sort; mkdir t; echo 'INTERFACE X' >t/AlgClass.i3" "--verify -templates t Sort" \
    ", line " " (from " ", line "

  expect "mkdir d; touch d/IE3D.m3" "--dump-templates d" \
    " already exists; --dump-templates overwrites no template, so it wrote nothing: name a directory without them"
  expect : "--dump-templates no/such" "tessel: unable to create directory "
  finish "every message reached is in the page"
}

case $mode in
  lint) lint ;;
  diagnostics) diagnostics "$3" "$4" ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
