# bash completion of tessel: its options, the directories, files and formats
# that they take, and event files. Installed as share/bash-completion/completions/tessel,
# which bash-completion loads when tessel is first completed; it also works
# when sourced on its own.

# Sets COMPREPLY to the names that begin with cur: directories with -d, any
# file without an argument, or else directories and files of that extension.
_tessel_names() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  case $1 in
    -d) COMPREPLY=($(compgen -d -- "$cur")) ;;
    '') COMPREPLY=($(compgen -f -- "$cur")) ;;
    *) COMPREPLY=($(compgen -f -X "!*.$1" -- "$cur") $(compgen -d -- "$cur")) ;;
  esac
}

_tessel() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local options='-3D -Parlo -Parlo3D -Lineo -templates -Werror --dump-templates --verify
    --check --fix -h --help --version -o --output-dir --depfile --write-if-changed --list-outputs
    --diagnostics-format --diagnostics-file --caret --no-caret --lsp --'
  COMPREPLY=()
  # bash splits "--name=VALUE" into "--name", "=" and VALUE.
  if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == = ]]; then
    cur=
  fi
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _tessel_names evt
      return
    fi
  done
  case $prev in
    -templates | -o | --output-dir | --dump-templates) _tessel_names -d ;;
    -Parlo | -Parlo3D) _tessel_names prl ;;
    -Lineo | --depfile | --diagnostics-file) _tessel_names '' ;;
    --diagnostics-format) COMPREPLY=($(compgen -W 'text json sarif' -- "$cur")) ;;
    *)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
      else
        _tessel_names evt
      fi
      ;;
  esac
}

complete -F _tessel tessel
