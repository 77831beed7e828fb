#!/usr/bin/env bash
# The SARIF logs of runs that warn, stop at a syntax error with its hint, warn
# about a template, find a fault with --verify, stop at a template's fault, or
# find nothing, keep the SARIF 2.1.0 schema, and hold the results they should.
# A log that breaks the schema is seen to fail, so that the check is known to
# look.
#
# Usage: Sarif_test.sh TESSEL SOURCE_DIR
# Fails without Debian's python3-jsonschema and python3-rfc3987, which the
# README's test command installs: a check that cannot run is no pass.
set -uo pipefail

tessel=$(realpath "$1") source=$(realpath "$2")
schema=$source/tests/sarif/sarif-2.1.0-rtm.5.json
validate=$source/tests/sarif/validate.py
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"
cd "$scratch" || exit 1

# The interpreter whose modules Debian's packages install, which may not be
# the first python3 on the path.
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import jsonschema, rfc3987' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "FAIL: no python3 with the modules jsonschema and rfc3987 (apt-get install python3-jsonschema python3-rfc3987)"
  exit 1
fi

# run NAME STATUS RULES ARG...: runs tessel ARG... with its SARIF log on
# standard output into NAME.sarif; the run must end with STATUS, and its
# results must have exactly the rule ids RULES, in order.
run() {
  local name=$1 status=$2 rules=$3 got
  shift 3
  "$tessel" --diagnostics-format=sarif "$@" >"$name.sarif" 2>"$name.err"
  got=$?
  ((got == status)) || fail "$name: exit status $got, expected $status: $(cat "$name.err")"
  got=$("$python" -c '
import json, sys
log = json.load(open(sys.argv[1], encoding="utf-8"))
print(" ".join(r["ruleId"] for r in log["runs"][0]["results"]))' "$name.sarif" 2>&1) || {
    fail "$name: no SARIF log: $got"
    return
  }
  [[ $got == "$rules" ]] || fail "$name: rules [$got], expected [$rules]"
  logs+=("$name.sarif")
}

logs=()
printf 'IMPORT Fmt;\nOUTPUT Swap (i, j: CARDINAL);\nUPDATE Swap (ok: BOOLEAN);\n' >Warned.evt
# A name that a URI must encode and a warning about the file as a whole, and a
# character beyond ASCII before a token.
printf '(* caf\303\251 *) OUTPUT Done (x: Foo.T [Foo.Fmt]);\n' >'My Sort.evt'
run warnings 0 "name-clash missing-import not-an-identifier missing-import" --check Warned 'My Sort'
printf 'OUTPUT A; // x\n' >Bad.evt
run syntax-error 1 "illegal-character illegal-character" Bad
cp "$source/examples/Sort.evt" Sort.evt
mkdir t
cp "$source/src/templates/LineoView.i3" t/
{ printf '(* #(_ALGNAM_) *)\n' && cat "$source/src/templates/LineoView.m3"; } >t/LineoView.m3
run template-warning 0 "unknown-placeholder" --check -templates t -Lineo Draw Sort
mkdir v
cp "$source/src/templates/LineoView.i3" v/
cp "$source/src/templates/EventData.lay" v/LineoView.m3
run verify-fault 1 "modula3-fault" --check --verify -templates v -Lineo Draw Sort
mkdir f
cp "$source/src/templates/LineoView.i3" f/
printf '#}\n' >f/LineoView.m3
run template-fault 1 "bad-template" -templates f -Lineo Draw Sort
run clean 0 "" -o . Sort
# Into a file, as well as on standard output.
"$tessel" --diagnostics-format=sarif --diagnostics-file=file.sarif --check Warned >file.out 2>&1 ||
  fail "into a file: exit status $?"
[[ -s file.sarif && ! -s file.out ]] || fail "into a file: $(cat file.out)"
logs+=(file.sarif)

"$python" "$validate" "$schema" "${logs[@]}" || fail "a log breaks the schema"

# The same check finds what breaks the schema: a level that SARIF has not.
sed 's/"level": "warning"/"level": "fatal"/' warnings.sarif >broken.sarif
cmp -s warnings.sarif broken.sarif && fail "no level to break in warnings.sarif"
if output=$("$python" "$validate" "$schema" broken.sarif); then
  fail "a level of \"fatal\" passed the schema"
elif [[ $output != *'fatal'* ]]; then
  fail "the broken log failed for another reason: $output"
fi

finish "${#logs[@]} SARIF logs keep the SARIF 2.1.0 schema"
