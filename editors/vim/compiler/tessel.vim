" Vim compiler file for tessel, which writes the units of an animated
" algorithm from an event definition file (.evt).
" Use it with :compiler tessel, then :make checks the current file and the
" quickfix list jumps to each error and warning.

if exists('current_compiler')
  finish
endif
let current_compiler = 'tessel'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

" --check makes and checks every unit but writes none, so :make leaves the
" directory as it was. g:tessel_makeprg_params holds the options that the
" build passes, such as "-templates mine" or "--verify", which checks the
" syntax of the units that the run made. Errors come on standard output,
" warnings and hints on standard error: both streams go to the quickfix list.
execute 'CompilerSet makeprg=' .
      \ escape('tessel --check ' . get(g:, 'tessel_makeprg_params', '') . ' %:S 2>&1', ' \|"')

" tessel: file Sort.evt, line 3: warning: ...        (type w)
" tessel: file Sort.evt: warning: ...                (type w)
" tessel: file Sort.evt, line 3: syntax error, ...   (type e)
" tessel: file SortIE.m3, line 9: ... (from built-in IE.m3, line 7)
"                                        (type e: a fault that --verify found)
" tessel: hint: ... (kept as text under the line before it)
" tessel: ... (an error without a file, such as an unknown option)
" An error has no word of its own to give the type, so the type is the "e"
" of "tessel".
CompilerSet errorformat=
      \tessel:\ file\ %f\\,\ line\ %l:\ %tarning:\ %m,
      \tessel:\ file\ %f:\ %tarning:\ %m,
      \t%tssel:\ file\ %f\\,\ line\ %l:\ %m,
      \%+Gtessel:\ hint:\ %.%#,
      \%+Gtessel:\ %.%#,
      \%-G%.%#
