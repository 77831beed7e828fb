(* Benchmark template: the view class interface. Every view of the
   algorithm specialises this class; the framework delivers each output
   and update event through one method. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

<* PRAGMA LL *>

INTERFACE #(_ALGNAME_)ViewClass;

$Thread
$View
#(_IMPORTS_)

(* Output events arrive without the window-system lock, update events
   with it. Both kinds of method may be alerted. *)

TYPE
  T <: Public;
  Public = View.T OBJECT
  METHODS
    <* LL = {} *>
#{_OUTPUT
    (* #(_EVENT_): #(_SPACED_ARGTYPES_) *)
    oe#(_EVENT_) (#(_ARGSTR_)) RAISES {Thread.Alerted};
#}
    <* LL = Pane.mu *>
#{_UPDATE
    (* #(_EVENT_) (#(_NONULL_ARGSTR_)) *)
    ue#(_EVENT_) (#(_ARGSTR_)) RAISES {Thread.Alerted};
#}
  END;

END #(_ALGNAME_)ViewClass.
