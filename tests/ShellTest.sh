# Sourced by the shell tests: a scratch directory that goes when the test ends,
# a count of failures, and the verdict that ends a test.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Exits with 1 when anything failed; otherwise prints the summary given.
finish() {
  if ((failures)); then
    echo "$failures failed"
    exit 1
  fi
  echo "$*"
}
