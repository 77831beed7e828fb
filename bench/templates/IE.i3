(* Benchmark template: the interesting-event interface, through which the
   algorithm and its views raise events. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

<* PRAGMA LL *>

INTERFACE #(_ALGNAME_)IE;

$Algorithm
$Thread
$View
#(_IMPORTS_)

(* Call the following procedures to generate an event. The semicolon
   after the initiator stands even when the event has no arguments. *)

#{_OUTPUT
PROCEDURE #(_EVENT_) (
      initiator: Algorithm.T;
      #(_ARGSTR_)
    ) RAISES {Thread.Alerted};
    <* LL = {} *>

#}
#{_FEEDBACK
(* Sent by a view; as record fields: #(_ARGSTR_SEMI_)*)
PROCEDURE #(_EVENT_) (
      initiator: View.T;
      #(_ARGSTR_)
    ) RAISES {Thread.Alerted};
    <* LL = Pane.mu *>

#}
#{_UPDATE
PROCEDURE #(_EVENT_) (
      initiator: Algorithm.T;
      #(_ARGSTR_)
    ) RAISES {Thread.Alerted};
    <* LL = Pane.mu *>

#}
END #(_ALGNAME_)IE.
