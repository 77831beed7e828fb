(* Benchmark template: the transcript view interface. The transcript view
   prints one line per output or update event into a scrolling text area
   beneath a small panel of switches. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

<* PRAGMA LL *>

INTERFACE #(_ALGNAME_)TranscriptView;

IMPORT #(_ALGNAME_)ViewClass;

TYPE
  T <: Public;
  Public = #(_ALGNAME_)ViewClass.T OBJECT
  METHODS
    <* LL = Pane.mu *>
    init (): T;
  END;

END #(_ALGNAME_)TranscriptView.
