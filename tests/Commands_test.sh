#!/usr/bin/env bash
# Builds tests/commands with Ninja against tessel installed into a fresh
# prefix: tessel_commands.json in the top binary directory lists both
# tessel_generate() calls, the one of the subdirectory too, with the
# directory, event file, arguments and outputs of each; the arguments run
# give exactly the outputs listed; a configure that changes nothing leaves
# the file alone, and one that drops a call writes it again without it.
#
# Usage: Commands_test.sh CMAKE BUILD_DIR CONFIG SOURCE_DIR
set -uo pipefail

cmake=$1 build=$2 config=$3 source=$4
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"
installedProject "$cmake" "$build" "$config" "$source" commands
prefix=$scratch/prefix
bin=$scratch/build
quietly "$cmake" -S "$project" -B "$bin" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" || exit 1

event=$project/events/Sort.evt
sort_arguments=(-templates "$project/templates" -o "$bin" --depfile "$bin/sort_units.d"
  --write-if-changed "$event")
fancy_arguments=(-Parlo Fancy.prl -o "$bin/views" --depfile "$bin/views/fancy_units.d"
  --write-if-changed "$event")
sort_entry="{
  \"directory\": \"$bin\",
  \"file\": \"$event\",
  \"arguments\": [\"tessel\", \"-templates\", \"$project/templates\", \"-o\", \"$bin\", \"--depfile\", \"$bin/sort_units.d\", \"--write-if-changed\", \"$event\"],
  \"outputs\": [
$(for unit in AlgClass.i3 AlgClass.m3 ViewClass.i3 ViewClass.m3 IE.i3 IE.m3 DataView.i3 \
  DataView.m3 TranscriptView.i3 TranscriptView.m3 TranscriptView.lay; do
  echo "    \"$bin/Sort$unit\","
done)
    \"$bin/SortEventData.lay\"
  ]
}"
fancy_entry="{
  \"directory\": \"$bin/views\",
  \"file\": \"$event\",
  \"arguments\": [\"tessel\", \"-Parlo\", \"Fancy.prl\", \"-o\", \"$bin/views\", \"--depfile\", \"$bin/views/fancy_units.d\", \"--write-if-changed\", \"$event\"],
  \"outputs\": [
    \"$bin/views/SortFancyParloView.i3\",
    \"$bin/views/SortFancyParloView.m3\"
  ]
}"
commands=$bin/tessel_commands.json
[[ $(cat "$commands") == "[
$sort_entry,
$fancy_entry
]" ]] || fail "tessel_commands.json lists other than both calls:"$'\n'"$(cat "$commands")"

# The outputs listed are those that the arguments make, and the build makes them.
outputs() { sed -n 's/^    "\(.*\)",\?$/\1/p' <<<"$1"; }
[[ $("$tessel" "${sort_arguments[@]}" --list-outputs) == "$(outputs "$sort_entry")" ]] ||
  fail "the arguments of the first call list other outputs"
[[ $("$tessel" "${fancy_arguments[@]}" --list-outputs) == "$(outputs "$fancy_entry")" ]] ||
  fail "the arguments of the second call list other outputs"
quietly ninja -C "$bin"
while read -r file; do
  [[ -s $file ]] || fail "$file was not generated"
done < <(outputs "$sort_entry$fancy_entry")

before=$(stat -c %y "$commands")
sleep 0.01
quietly "$cmake" "$bin"
[[ $(stat -c %y "$commands") == "$before" ]] || fail "a configure that changes nothing rewrote the file"

sed -i '/add_subdirectory/d' "$project/CMakeLists.txt"
quietly "$cmake" "$bin"
[[ $(cat "$commands") == "[
$sort_entry
]" ]] || fail "a dropped call is still listed:"$'\n'"$(cat "$commands")"

finish "tessel_commands.json lists both calls of the project with the arguments that make their outputs, and changes only with them"
