#!/usr/bin/env bash
# Builds tests/consumer with Ninja against tessel installed into a fresh
# prefix, and against tessel's source tree: tessel_generate() lists what
# tessel --list-outputs lists and tessel writes; the first build generates,
# the second has nothing to do, and touching the event file, a template of
# the TEMPLATES directory or the installed program generates again.
#
# Usage: Package_test.sh CMAKE BUILD_DIR CONFIG SOURCE_DIR
set -uo pipefail

cmake=$1 build=$2 config=$3 source=$4
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"
prefix=$scratch/prefix

run() {
  "$@" >"$scratch/log" 2>&1 || {
    cat "$scratch/log"
    fail "$*"
    return 1
  }
}

run "$cmake" --install "$build" --config "$config" --prefix "$prefix" || exit 1
tessel=$prefix/bin/tessel

project=$scratch/consumer
cp -r "$source/tests/consumer" "$project"
mkdir "$project/events"
cp "$source/examples/Sort.evt" "$project/events/"
cp -r "$source/src/templates" "$project/templates"

# The options of each list of the consumer project, and where it writes.
declare -A listed=(
  [default_units]="-templates $project/templates -o BIN"
  [three_d_units]="-3D -o BIN/three-d"
  [parlo_units]="-Parlo scripts/Fancy.prl -o BIN/views"
  [parlo3d_units]="-Parlo3D Deep.prl -o BIN/views"
  [lineo_units]="-Lineo Draw -o BIN/views"
)

# The commands that ninja -n would run.
pending() { ninja -C "$1" -n | grep -c 'Generating the units' ; }

check() {
  local name=$1 bin=$scratch/build-$1
  shift
  run "$cmake" -S "$project" -B "$bin" -G Ninja "$@" || return
  local list args
  for list in "${!listed[@]}"; do
    args=${listed[$list]//BIN/$bin}
    # shellcheck disable=SC2086 # the options are split at blanks on purpose
    [[ $("$tessel" $args --list-outputs "$project/events/Sort.evt") == "$(cat "$bin/lists/$list")" ]] ||
      fail "$name: $list is not what tessel --list-outputs lists"
  done
  [[ $(pending "$bin") == 5 ]] || fail "$name: the first build would not generate 5 sets"
  run ninja -C "$bin" || return
  while read -r file; do
    [[ -s $file ]] || fail "$name: $file was not generated"
  done < <(cat "$bin"/lists/*)
  [[ $(ls "$bin/views" | sort) == "$(cat "$bin"/lists/{parlo,parlo3d,lineo}_units | xargs -n1 basename | sort)" ]] ||
    fail "$name: views/ holds $(ls "$bin/views")"
  [[ $(ninja -C "$bin" -n) == *"ninja: no work to do."* ]] || fail "$name: the second build has work to do"

  touch "$project/templates/IE.m3"
  [[ $(pending "$bin") == 1 ]] || fail "$name: touching a template does not regenerate its set alone"
  run ninja -C "$bin"
  [[ $bin/SortIE.m3 -nt $project/templates/IE.m3 ]] || fail "$name: SortIE.m3 is not regenerated"
  touch "$project/events/Sort.evt"
  [[ $(pending "$bin") == 5 ]] || fail "$name: touching the event file does not regenerate every set"
  run ninja -C "$bin"
  if [[ $name == installed ]]; then
    touch "$tessel"
    [[ $(pending "$bin") == 5 ]] || fail "$name: a new program does not regenerate every set"
    run ninja -C "$bin"
  fi
  [[ $(ninja -C "$bin" -n) == *"ninja: no work to do."* ]] || fail "$name: work is left after a change"
}

check installed -DCMAKE_PREFIX_PATH="$prefix"
check source-tree -DTESSEL_SOURCE_DIR="$source"

finish "the consumer project builds, rebuilds nothing, and regenerates on a change, installed and from the source tree"
