#!/usr/bin/env bash
# Builds tests/consumer with Ninja against tessel installed into a fresh
# prefix, and against tessel's source tree: tessel_generate() lists what
# tessel --list-outputs lists and tessel writes; the first build generates,
# the second has nothing to do, and touching the event file, a template of
# the TEMPLATES directory or the installed program generates again. A unit
# whose text comes out the same keeps its time stamp, so ninja skips the step
# that uses it; an edit that changes units runs exactly the steps of those.
# With the Makefile generator, a build after a touch leaves nothing to do.
#
# Usage: Package_test.sh CMAKE BUILD_DIR CONFIG SOURCE_DIR
set -uo pipefail

cmake=$1 build=$2 config=$3 source=$4
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"
installedProject "$cmake" "$build" "$config" "$source" consumer
prefix=$scratch/prefix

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

# Builds, and prints the names of the units whose using steps ran, sorted.
used() {
  quietly ninja -C "$1" || return
  sed -n 's/^\[[0-9]*\/[0-9]*\] Using //p' "$scratch/log" | sort
}

# The time stamps of the generated files.
stamps() { cat "$1"/lists/* | xargs -d '\n' stat -c '%n %y'; }

check() {
  local name=$1 bin=$scratch/build-$1
  shift
  cp "$source/examples/Sort.evt" "$project/events/"
  quietly "$cmake" -S "$project" -B "$bin" -G Ninja "$@" || return
  local list args
  for list in "${!listed[@]}"; do
    args=${listed[$list]//BIN/$bin}
    # shellcheck disable=SC2086 # the options are split at blanks on purpose
    [[ $("$tessel" $args --list-outputs "$project/events/Sort.evt") == "$(cat "$bin/lists/$list")" ]] ||
      fail "$name: $list is not what tessel --list-outputs lists"
  done
  [[ $(pending "$bin") == 5 ]] || fail "$name: the first build would not generate 5 sets"
  local units
  units=$(xargs -n1 basename <"$bin/lists/default_units" | sort)
  [[ $(used "$bin") == "$units" ]] || fail "$name: the first build does not use each unit once"
  while read -r file; do
    [[ -s $file ]] || fail "$name: $file was not generated"
  done < <(cat "$bin"/lists/*)
  [[ $(ls "$bin/views" | sort) == "$(cat "$bin"/lists/{parlo,parlo3d,lineo}_units | xargs -n1 basename | sort)" ]] ||
    fail "$name: views/ holds $(ls "$bin/views")"
  [[ $(ninja -C "$bin" -n) == *"ninja: no work to do."* ]] || fail "$name: the second build has work to do"

  # Changes that leave every unit's text as it was: the sets are generated
  # again, no unit is replaced and nothing that uses one runs again.
  local before
  before=$(stamps "$bin")
  touch "$project/templates/IE.m3"
  [[ $(pending "$bin") == 1 ]] || fail "$name: touching a template does not regenerate its set alone"
  [[ -z $(used "$bin") ]] || fail "$name: touching a template runs steps that use units"
  grep -q 'Generating the units' "$scratch/log" || fail "$name: touching a template generates nothing"
  touch "$project/events/Sort.evt"
  [[ $(pending "$bin") == 5 ]] || fail "$name: touching the event file does not regenerate every set"
  [[ -z $(used "$bin") ]] || fail "$name: touching the event file runs steps that use units"
  echo '(* A comment changes no unit. *)' >>"$project/events/Sort.evt"
  [[ $(pending "$bin") == 5 ]] || fail "$name: editing the event file does not regenerate every set"
  [[ -z $(used "$bin") ]] || fail "$name: a comment runs steps that use units"
  [[ $(stamps "$bin") == "$before" ]] || fail "$name: units whose text is the same were replaced"
  [[ $(ninja -C "$bin" -n) == *"ninja: no work to do."* ]] || fail "$name: work is left after a change of no unit"

  # A new event changes some units of the set, not all: exactly their steps run.
  rm -rf "$scratch/old" && cp -r "$bin/used" "$scratch/old"
  echo 'FEEDBACK Stop ();' >>"$project/events/Sort.evt"
  local changed=() unit
  rm -rf "$scratch/new" && mkdir "$scratch/new"
  "$tessel" -o "$scratch/new" -templates "$project/templates" "$project/events/Sort.evt"
  for unit in $units; do
    cmp -s "$scratch/old/$unit" "$scratch/new/$unit" || changed+=("$unit")
  done
  ((${#changed[@]} > 0 && ${#changed[@]} < 12)) || fail "$name: the new event changes ${#changed[@]} of 12 units"
  [[ $(used "$bin") == "$(printf '%s\n' "${changed[@]}")" ]] ||
    fail "$name: the new event does not run exactly the steps of the units it changes (${changed[*]})"

  if [[ $name == installed ]]; then
    touch "$tessel"
    [[ $(pending "$bin") == 5 ]] || fail "$name: a new program does not regenerate every set"
    quietly ninja -C "$bin"
  fi
  [[ $(ninja -C "$bin" -n) == *"ninja: no work to do."* ]] || fail "$name: work is left after a change"
}

check installed -DCMAKE_PREFIX_PATH="$prefix"
check source-tree -DTESSEL_SOURCE_DIR="$source"

# With a Makefile generator the units are replaced on each run, since make
# would see a unit left alone as older than the event file and run tessel on
# every build: after a touch, one build generates and the next has nothing to do.
checkMake() {
  local bin=$scratch/build-make
  cp "$source/examples/Sort.evt" "$project/events/"
  quietly "$cmake" -S "$project" -B "$bin" -G "Unix Makefiles" -DCMAKE_PREFIX_PATH="$prefix" || return
  quietly make -C "$bin" || return
  touch "$project/events/Sort.evt"
  quietly make -C "$bin" || return
  grep -q 'Generating the units' "$scratch/log" || fail "make: touching the event file generates nothing"
  quietly make -C "$bin" || return
  ! grep -q 'Generating the units' "$scratch/log" || fail "make: the build after a touch generates again"
}
checkMake

finish "the consumer project builds, rebuilds nothing, and regenerates on a change, installed and from the source tree; ninja skips the steps of units left alone; make has nothing left to do"
