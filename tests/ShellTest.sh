# Sourced by the shell tests: a scratch directory that goes when the test ends,
# a count of failures, and the verdict that ends a test.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs a command with its output put aside, shown only when the command fails,
# which counts as a failure.
quietly() {
  "$@" >"$scratch/log" 2>&1 || {
    cat "$scratch/log"
    fail "$*"
    return 1
  }
}

# installedProject CMAKE BUILD CONFIG SOURCE NAME: installs the build into
# $scratch/prefix, whose program becomes $tessel, and copies the test project
# tests/NAME to $project, with the Sort example in events/ and the built-in
# templates in templates/.
installedProject() {
  local cmake=$1 build=$2 config=$3 source=$4 name=$5
  quietly "$cmake" --install "$build" --config "$config" --prefix "$scratch/prefix" || exit 1
  tessel=$scratch/prefix/bin/tessel
  project=$scratch/$name
  cp -r "$source/tests/$name" "$project"
  mkdir "$project/events"
  cp "$source/examples/Sort.evt" "$project/events/"
  cp -r "$source/src/templates" "$project/templates"
}

# Exits with 1 when anything failed; otherwise prints the summary given.
finish() {
  if ((failures)); then
    echo "$failures failed"
    exit 1
  fi
  echo "$*"
}
