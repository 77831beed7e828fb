(* Every placeholder, in a pass of every event that can take its room
   reserved, and in passes that cannot. *)
MODULE #(_ALGNAME_)#(_VIEWNAME_)Every;
$Fmt
$#(_ALGNAME_)Data
#(_IMPORTS_)
#(_ALGDATA_)
#{
#(_EVENT_) #(_EVENTSTYLE_) [#(_EVENTPRIO_)] (#(_ARGSTR_))
  #(_NONULL_ARGSTR_) | #(_SEMI_ARGSTR_) | #(_ARGSTR_SEMI_)
  #(_ARGTYPES_) | #(_COMMA_ARGTYPES_) | #(_SPACED_ARGTYPES_)
  #(_ARGNAMES_) | #(_COMMA_ARGNAMES_) | #(_ALGNAME_) and #(_ALGNAME_)
#{
    #(_ARGMODE_)#(_ARGNAME_): #(_ARGTYPE_) [#(_ARGFMT_)] in #(_ALGNAME_)
#|
    and a run of the template's text longer than the slack after it, separating
#}
#}
#{_OUTPUT
$#(_EVENT_)
$#(_ALGNAME_)#(_EVENT_)
!
#}
#{_UPDATE
#(_EVENT_) in #(_VIEWNAME_) #(_ALGDATA_)
#}
#{_FEEDBACK
#(_IMPORTS_)
#(_EVENT_)
#}
END #(_ALGNAME_)#(_VIEWNAME_)Every.
