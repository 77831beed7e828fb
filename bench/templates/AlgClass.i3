(* Benchmark template: the algorithm class interface. It stands in for the
   built-in template of the same name until that one exists, and exercises
   the same directives: import lines, output and feedback loops, the
   algorithm data and the argument string. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

INTERFACE #(_ALGNAME_)AlgClass;

$Algorithm
$AlgorithmClass
$Pane
#(_IMPORTS_)

<* PRAGMA LL *>

(* One stop flag, one weight and one counter per output event. The panel
   of the algorithm shows them and lets the user change the first two;
   the counters are refreshed on request. *)

TYPE
  EventDataRec = RECORD
#{_OUTPUT
    (* #(_EVENT_), priority #(_EVENTPRIO_) *)
    stopAt#(_EVENT_): BOOLEAN := TRUE;
    waitAt#(_EVENT_): CARDINAL := 1;
    ctOf#(_EVENT_): CARDINAL := 0;
#}
  END;

(* The algorithm object. Its data fields come from the ALGDATA section of
   the event file; its methods are the feedback events, which views invoke
   and which by default only report the event as not handled. *)

TYPE
  T <: Public;
  Public = Algorithm.T OBJECT
    eventDataRec: EventDataRec;
#(_ALGDATA_)
  METHODS
#{_FEEDBACK
    <* LL = Pane.mu *>
    fe#(_EVENT_) (#(_ARGSTR_));
#}
  END;

(* Clients of this interface see the members of the framework's class. *)

REVEAL
  Algorithm.T <: AlgorithmClass.T;

END #(_ALGNAME_)AlgClass.
