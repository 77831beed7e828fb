#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed program there,
# so that a fault in the install rules (a missing file, a wrong directory, a
# program that works only from the build tree) shows up before packaging.
#
# Usage: Install_test.sh CMAKE BUILD_DIR CONFIG SOURCE_DIR
set -uo pipefail

cmake=$1 build=$2 config=$3 source=$4
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"
prefix=$scratch/prefix

if ! "$cmake" --install "$build" --config "$config" --prefix "$prefix" \
  >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

program=$prefix/bin/tessel
page=$prefix/share/man/man1/tessel.1
[[ -x $program ]] || fail "no executable $program"
[[ -f $page ]] || fail "no manual page $page"
[[ -f $page ]] && ! cmp -s "$page" "$source/man/tessel.1" &&
  fail "installed manual page differs from man/tessel.1"
completion=$prefix/share/bash-completion/completions/tessel
cmp -s "$completion" "$source/completion/tessel.bash" || fail "no bash completion $completion"
for file in tesselConfig.cmake tesselConfigVersion.cmake tesselTargets.cmake tesselGenerate.cmake; do
  [[ -n $(find "$prefix" -path "*/cmake/tessel/$file") ]] || fail "no CMake package file $file"
done

# bash-completion finds the completion in the prefix when tessel is first
# completed.
loader=/usr/share/bash-completion/bash_completion
if [[ -f $loader ]]; then
  loaded=$(XDG_DATA_DIRS=$prefix/share bash --norc --noprofile -c \
    'source "$1" && __load_completion tessel && complete -p tessel' bash "$loader" 2>&1)
  [[ $loaded == "complete -F _tessel tessel" ]] || fail "bash-completion does not load it: $loaded"
else
  fail "bash-completion is not installed (the README's test command installs it)"
fi

# The docs, laid out as in the source tree.
docdir=$prefix/share/doc/tessel
(cd "$source" && ls docs/*.md examples/*.evt editors/README.md editors/textmate/*.json) >"$scratch/docs"
[[ -s $scratch/docs ]] || fail "no docs in $source"
while read -r file; do
  cmp -s "$docdir/$file" "$source/$file" || fail "no $file in $docdir"
done <"$scratch/docs"

# Vim's runtime files, in the directory under the prefix that a Vim of the
# same prefix reads: the system's Vim, of /usr, finds what /usr holds there.
vimfiles=$prefix/share/vim/vimfiles
for file in syntax/evt.vim ftdetect/evt.vim compiler/tessel.vim; do
  cmp -s "$vimfiles/$file" "$source/editors/vim/$file" || fail "no Vim file $vimfiles/$file"
done
if command -v vim >/dev/null; then
  (cd "$scratch" && vim -Nu NONE -i NONE -es -c "call writefile(split(&rtp, ','), 'rtp')" -c 'qall!' \
    </dev/null)
  grep -qxF "/usr${vimfiles#"$prefix"}" "$scratch/rtp" ||
    fail "Vim does not read /usr${vimfiles#"$prefix"}: $(cat "$scratch/rtp")"
  # With that directory, an event file gets its file type, its syntax and the compiler.
  (cd "$scratch" && vim -Nu NONE -i NONE -es --cmd "set runtimepath^=$vimfiles" -c 'filetype on' \
    -c 'syntax on' -c 'edit Sort.evt' -c 'compiler tessel' \
    -c "call writefile([&filetype, b:current_syntax, b:current_compiler], 'vim')" -c 'qall!' \
    </dev/null)
  [[ $(cat "$scratch/vim") == $'evt\nevt\ntessel' ]] ||
    fail "Vim with $vimfiles: $(cat "$scratch/vim")"
else
  fail "vim is not installed (the README's test command installs it)"
fi

# man finds the page through the prefix's manual directory.
if command -v man >/dev/null; then
  MANWIDTH=80 man -M "$prefix/share/man" tessel 2>&1 | grep -q 'tessel - generate' ||
    fail "man -M $prefix/share/man tessel does not show the page"
fi

# The installed program writes the default set into the current directory,
# and nothing else: no message, no stray file.
work=$scratch/work
mkdir "$work"
(cd "$work" && "$program" "$source/examples/Sort.evt" >"$scratch/stdout" 2>"$scratch/stderr")
status=$?
((status == 0)) || fail "exit status $status, expected 0"
[[ -s $scratch/stdout || -s $scratch/stderr ]] &&
  fail "unexpected output: $(cat "$scratch/stdout" "$scratch/stderr")"

expected=(SortAlgClass.i3 SortAlgClass.m3 SortViewClass.i3 SortViewClass.m3 SortIE.i3 SortIE.m3
  SortDataView.i3 SortDataView.m3 SortTranscriptView.i3 SortTranscriptView.m3
  SortTranscriptView.lay SortEventData.lay)
for name in "${expected[@]}"; do
  [[ -s $work/$name ]] || fail "missing or empty output $name"
done
written=$(cd "$work" && find . -mindepth 1 -printf "%P\n" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ $written == "$wanted" ]] || fail "the work directory holds:"$'\n'"$written"

finish "installed into $prefix: bin/tessel, the man page, the bash completion, the docs, the Vim files, the CMake package; 12 outputs of Sort.evt"
