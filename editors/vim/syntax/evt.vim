" Vim syntax file
" Language:   tessel event definition files (*.evt)
" Maintainer: the tessel project
"
" Keywords are reserved in capitals only, comments (* ... *) nest, and the
" ALGDATA section is raw text up to the first blank line.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case match
" Identifiers run over letters, digits, "." and "_", so Text.T is one word.
syn iskeyword a-z,A-Z,48-57,.,_

" Characters that begin no token: "." and "_" count only inside an
" identifier, which the later items match as a whole.
syn match evtError "[^A-Za-z0-9 \t\r,;:()\[\]]"

syn match evtIdentifier "\a[[:alnum:]._]*"
syn match evtDelimiter "[,;:()\[\]]"

" The type of a group follows its colon.
syn match evtType "\%(:\s*\)\@<=\a[[:alnum:]._]*"

" A print procedure in brackets after the type; [ ] is an empty one.
syn match evtPrintProc "\[\s*\%(\a[[:alnum:]._]*\)\=\s*\]" contains=evtPrintProcName
syn match evtPrintProcName "\a[[:alnum:]._]*" contained

syn keyword evtKeyword IMPORT VALUE READONLY
syn keyword evtStyle OUTPUT PROCEDURE UPDATE FEEDBACK
      \ nextgroup=evtPriority,evtEventName skipwhite skipnl skipempty
syn match evtPriority "\[\s*\d\s*\]" contained
      \ nextgroup=evtEventName skipwhite skipnl skipempty
syn match evtEventName "\a[[:alnum:]._]*" contained

syn keyword evtTodo TODO FIXME XXX contained
syn region evtComment start="(\*" end="\*)" contains=evtComment,evtTodo,@Spell

" Copied verbatim into the algorithm class: no comments, no tokens inside.
syn region evtAlgData matchgroup=evtKeyword start="\<ALGDATA\>" end="^[ \t\r]*$"

syn sync fromstart

hi def link evtError Error
hi def link evtIdentifier Identifier
hi def link evtDelimiter Delimiter
hi def link evtType Type
hi def link evtPrintProc Delimiter
hi def link evtPrintProcName Function
hi def link evtKeyword Keyword
hi def link evtStyle Statement
hi def link evtPriority Number
hi def link evtEventName Function
hi def link evtTodo Todo
hi def link evtComment Comment
hi def link evtAlgData PreProc

let b:current_syntax = "evt"

let &cpo = s:cpo_save
unlet s:cpo_save
