" Vim compiler file for tessel, which writes the units of an animated
" algorithm from an event definition file (.evt).
" Use it with :compiler tessel, then :make runs tessel on the current file
" and the quickfix list jumps to each error and warning.

if exists('current_compiler')
  finish
endif
let current_compiler = 'tessel'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

" Errors come on standard output, warnings and hints on standard error:
" both streams go to the quickfix list.
CompilerSet makeprg=tessel\ %:S\ 2>&1

" tessel: file Sort.evt, line 3: warning: ...
" tessel: file Sort.evt: warning: ...
" tessel: file Sort.evt, line 3: syntax error, ...
" tessel: hint: ... (kept as text under the line before it)
" tessel: ... (an error without a file, such as an unknown option)
CompilerSet errorformat=
      \tessel:\ file\ %f\\,\ line\ %l:\ %tarning:\ %m,
      \tessel:\ file\ %f:\ %tarning:\ %m,
      \tessel:\ file\ %f\\,\ line\ %l:\ %m,
      \%+Gtessel:\ hint:\ %.%#,
      \%+Gtessel:\ %.%#,
      \%-G%.%#
