(* Benchmark template: the interesting-event module. Each event procedure
   packs its arguments into a record of the event's own type and hands it
   to the dispatcher; the two dispatchers unpack such records again and
   call the view's or the algorithm's method. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

<* PRAGMA LL *>

MODULE #(_ALGNAME_)IE;

$Algorithm
$AlgorithmClass
$Thread
$View
$Kinema
$KinemaClass
$#(_ALGNAME_)AlgClass
$#(_ALGNAME_)ViewClass
#(_IMPORTS_)

<* FATAL Kinema.Error, Kinema.Locked *>
(* If either of these is raised, the framework itself is at fault. *)

TYPE
#{
  (* #(_EVENTSTYLE_) #(_EVENT_) (#(_ARGTYPES_)), priority #(_EVENTPRIO_) *)
  #(_EVENT_)Args = BRANDED REF RECORD
#{
    #(_ARGNAME_): #(_ARGTYPE_);
#}
  END;

#}

(* The lock level is {} for output events and Pane.mu for update events. *)
<*NOWARN*> PROCEDURE OEDispatcher (v: KinemaClass.T; evt: REFANY)
  RAISES {Thread.Alerted} =
  <* LL <= Pane.mu *>
  BEGIN
    TYPECASE v OF
    | #(_ALGNAME_)ViewClass.T (view) => <*NOWARN*>
      TYPECASE evt OF
#{_OUTPUT
      | #(_EVENT_)Args(var#(_EVENT_)Args) => <*NOWARN*>
          view.oe#(_EVENT_) (
#{
              var#(_EVENT_)Args.#(_ARGNAME_)
#|
              ,
#}
              )
#}
#{_UPDATE
      | #(_EVENT_)Args(var#(_EVENT_)Args) => <*NOWARN*>
          view.ue#(_EVENT_) (
#{
              var#(_EVENT_)Args.#(_ARGNAME_)
#|
              ,
#}
              )
#}
      ELSE <* ASSERT FALSE *>
      END;
    ELSE (* the view is of another class and ignores the event *)
    END;
  END OEDispatcher;

<*NOWARN*> PROCEDURE FEDispatcher (v: KinemaClass.T; evt: REFANY) =
  <* LL = Pane.mu *>
  BEGIN
    TYPECASE v OF
    | #(_ALGNAME_)AlgClass.T (alg) => <*NOWARN*>
      TYPECASE evt OF
#{_FEEDBACK
      | #(_EVENT_)Args(var#(_EVENT_)Args) => <*NOWARN*>
          alg.fe#(_EVENT_) (
#{
              var#(_EVENT_)Args.#(_ARGNAME_)
#|
              ,
#}
              )
#}
      ELSE <* ASSERT FALSE *>
      END;
    ELSE (* the algorithm is of another class and ignores the event *)
    END;
  END FEDispatcher;

#{_OUTPUT

PROCEDURE #(_EVENT_) (
      initiator: Algorithm.T;
      #(_ARGSTR_)
    ) RAISES {Thread.Alerted} =
  <* LL = {} *>
  VAR tesselArgRec := NEW(#(_EVENT_)Args
#{
               , #(_ARGNAME_) := #(_ARGNAME_)
#}
      );
      alg := NARROW(initiator, #(_ALGNAME_)AlgClass.T);
  BEGIN
    LOCK alg.evtMu DO
      INC(alg.eventDataRec.ctOf#(_EVENT_));
      alg.stopAtEvent := alg.eventDataRec.stopAt#(_EVENT_);
      alg.waitAtEvent := alg.eventDataRec.waitAt#(_EVENT_);
      Kinema.Dispatch(initiator, Kinema.EventStyle.Output, #(_EVENTPRIO_),
                      "#(_EVENT_)", OEDispatcher, tesselArgRec);
    END;
  END #(_EVENT_);
#}
#{_UPDATE

PROCEDURE #(_EVENT_) (
      initiator: Algorithm.T;
      #(_ARGSTR_)
    ) RAISES {Thread.Alerted} =
  <* LL = Pane.mu *>
  VAR tesselArgRec := NEW(#(_EVENT_)Args
#{
               , #(_ARGNAME_) := #(_ARGNAME_)
#}
      );
  BEGIN
    Kinema.Dispatch(initiator, Kinema.EventStyle.Update, #(_EVENTPRIO_),
                    "#(_EVENT_)", OEDispatcher, tesselArgRec);
  END #(_EVENT_);
#}
#{_FEEDBACK

PROCEDURE #(_EVENT_) (
      initiator: View.T;
      #(_ARGSTR_)
    ) RAISES {Thread.Alerted} =
  <* LL = Pane.mu *>
  VAR tesselArgRec := NEW(#(_EVENT_)Args
#{
               , #(_ARGNAME_) := #(_ARGNAME_)
#}
      );
  BEGIN
    Kinema.Dispatch(initiator, Kinema.EventStyle.Notify, #(_EVENTPRIO_),
                    "#(_EVENT_)", FEDispatcher, tesselArgRec);
  END #(_EVENT_);
#}

BEGIN
END #(_ALGNAME_)IE.
