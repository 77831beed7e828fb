(* Benchmark template: the view class module. Each event method defaults
   to a procedure that only reports the event as not handled, and the
   class accepts algorithms of this algorithm's class. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

<* PRAGMA LL *>

MODULE #(_ALGNAME_)ViewClass;

$ViewClass
$KinemaClass
$#(_ALGNAME_)AlgClass
#(_IMPORTS_)

REVEAL
  T = Public BRANDED OBJECT
      OVERRIDES
        <* LL.sup = Pane.mu *>
        isCompat := IsCompat;
        <* LL.sup < Pane.mu *>
#{_OUTPUT
        oe#(_EVENT_) := #(_EVENT_);
#}
        <* LL.sup = Pane.mu *>
#{_UPDATE
        ue#(_EVENT_) := #(_EVENT_);
#}
      END;

PROCEDURE IsCompat (<*UNUSED*> v: T; alg: KinemaClass.T): BOOLEAN =
  <* LL.sup = Pane.mu *>
  BEGIN
    RETURN ISTYPE(alg, #(_ALGNAME_)AlgClass.T)
  END IsCompat;

(* Default output-event methods. *)
#{_OUTPUT

PROCEDURE #(_EVENT_) (view: T
#{
    ; <*UNUSED*> #(_ARGMODE_)#(_ARGNAME_): #(_ARGTYPE_)
#}
    ) =
  <* LL.sup < Pane.mu *>
  BEGIN
    view.evtHandled := FALSE;
  END #(_EVENT_);
#}

(* Default update-event methods. *)
#{_UPDATE

PROCEDURE #(_EVENT_) (view: T
#{
    ; <*UNUSED*> #(_ARGMODE_)#(_ARGNAME_): #(_ARGTYPE_)
#}
    ) =
  <* LL.sup = Pane.mu *>
  BEGIN
    view.evtHandled := FALSE;
  END #(_EVENT_);
#}

BEGIN
END #(_ALGNAME_)ViewClass.
