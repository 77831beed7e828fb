(* Benchmark template: the algorithm class module, with six loops over the
   output events and two over the feedback events. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

MODULE #(_ALGNAME_)AlgClass;

$Algorithm
$Fmt
$Formwell
$Rd
$Text
$Pane
$Wr
$KinemaClass
$KinemaPanel
$KinemaUtil
#(_IMPORTS_)

<* PRAGMA LL *>
<* FATAL Formwell.Error, Formwell.Unimplemented *>

REVEAL
  T = Public BRANDED OBJECT
      OVERRIDES
        <* LL = Pane.mu *>
        init := #(_ALGNAME_)DefaultInit;
        snapshot := #(_ALGNAME_)DefaultSnapshot;
        restore := #(_ALGNAME_)DefaultRestore;
        updateEventCounts := #(_ALGNAME_)DefaultUpdateCts;
#{_FEEDBACK
        fe#(_EVENT_) := #(_EVENT_);
#}
      END;

PROCEDURE #(_ALGNAME_)DefaultInit (v: T): Algorithm.T =
  <* LL = Pane.mu *>
  PROCEDURE Attach (id: TEXT; proc: Formwell.Proc) =
    BEGIN
      Formwell.AttachProc(v.eventData, id, proc, v);
    END Attach;
  BEGIN
    v.eventData := KinemaPanel.NewForm("#(_ALGNAME_)EventData.lay");
    Attach("stopatCodeEvents", #(_ALGNAME_)DoIt);
    Attach("waitatCodeEvents", #(_ALGNAME_)DoIt);
    Attach("eventCounts", #(_ALGNAME_)RefreshCts);
#{_OUTPUT
    Attach("stopAt#(_EVENT_)", #(_ALGNAME_)DoIt);
    Attach("waitAt#(_EVENT_)", #(_ALGNAME_)DoIt);
#}
    FromLay(v.eventData, v);
    RETURN Algorithm.T.init(v);
  END #(_ALGNAME_)DefaultInit;

PROCEDURE #(_ALGNAME_)DoIt (           lay: Formwell.T;
                                       e  : TEXT;
                                       arg: REFANY;
                           <*UNUSED*>  t  : Pane.TimeStamp) =
  <* LL = Pane.mu *>
  BEGIN
    IF Text.Equal(e, "stopatCodeEvents") THEN
      NARROW(arg, T).stopatCodeEvents :=
          Formwell.GetBoolean(lay, "stopatCodeEvents");
    END;
    IF Text.Equal(e, "waitatCodeEvents") THEN
      NARROW(arg, T).waitatCodeEvents :=
          Formwell.GetInteger(lay, "waitatCodeEvents");
    END;
#{_OUTPUT
    IF Text.Equal(e, "stopAt#(_EVENT_)") THEN
      NARROW(arg, T).eventDataRec.stopAt#(_EVENT_) :=
          Formwell.GetBoolean(lay, "stopAt#(_EVENT_)");
    END;
    IF Text.Equal(e, "waitAt#(_EVENT_)") THEN
      NARROW(arg, T).eventDataRec.waitAt#(_EVENT_) :=
          Formwell.GetInteger(lay, "waitAt#(_EVENT_)");
    END;
#}
  END #(_ALGNAME_)DoIt;

PROCEDURE #(_ALGNAME_)RefreshCts (<*UNUSED*> lay : Formwell.T;
                                  <*UNUSED*> name: TEXT;
                                             arg : REFANY;
                                  <*UNUSED*> t   : Pane.TimeStamp) =
  <* LL = Pane.mu *>
  BEGIN
    NARROW(arg, T).updateEventCounts(FALSE);
  END #(_ALGNAME_)RefreshCts;

PROCEDURE FromLay (lay: Formwell.T; alg: T) =
  <* LL = Pane.mu *>
  BEGIN
    alg.stopatCodeEvents := Formwell.GetBoolean(lay, "stopatCodeEvents");
    alg.waitatCodeEvents := Formwell.GetInteger(lay, "waitatCodeEvents");
#{_OUTPUT
    alg.eventDataRec.stopAt#(_EVENT_) := Formwell.GetBoolean(lay, "stopAt#(_EVENT_)");
    alg.eventDataRec.waitAt#(_EVENT_) := Formwell.GetInteger(lay, "waitAt#(_EVENT_)");
#}
  END FromLay;

<*UNUSED*>
PROCEDURE ToLay (lay: Formwell.T; alg: T) =
  <* LL = Pane.mu *>
  BEGIN
    Formwell.PutBoolean(lay, "stopatCodeEvents", alg.stopatCodeEvents);
    Formwell.PutInteger(lay, "waitatCodeEvents", alg.waitatCodeEvents);
#{_OUTPUT
    Formwell.PutBoolean(lay, "stopAt#(_EVENT_)", alg.eventDataRec.stopAt#(_EVENT_));
    Formwell.PutInteger(lay, "waitAt#(_EVENT_)", alg.eventDataRec.waitAt#(_EVENT_));
#}
    CountsToLay(lay, alg);
  END ToLay;

PROCEDURE CountsToLay (lay: Formwell.T; alg: T) =
  <* LL = Pane.mu *>
  BEGIN
#{_OUTPUT
    Formwell.PutText(lay, "ctOf#(_EVENT_)", Fmt.Int(alg.eventDataRec.ctOf#(_EVENT_)));
#}
  END CountsToLay;

PROCEDURE #(_ALGNAME_)DefaultUpdateCts (v: T; reset: BOOLEAN) =
  <* LL = Pane.mu *>
  BEGIN
    IF reset THEN
#{_OUTPUT
      v.eventDataRec.ctOf#(_EVENT_) := 0;
#}
    END;
    CountsToLay(v.eventData, v);
  END #(_ALGNAME_)DefaultUpdateCts;

PROCEDURE #(_ALGNAME_)DefaultSnapshot (v: T; wr: Wr.T)
  RAISES {KinemaClass.Error} =
  <* LL = Pane.mu *>
  BEGIN
    TRY
      Wr.PutChar(wr, '(')
    EXCEPT
    ELSE
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultSnapshot write error");
    END;
    IF v.eventData = NIL THEN
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultSnapshot: " & "eventData not set!");
    END;
    TRY
      v.eventData.snapshot(wr)
    EXCEPT
      Formwell.Error (msg) =>
        RAISE KinemaClass.Error(
            "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultSnapshot Lay error: " & msg);
    ELSE
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultSnapshot error");
    END;
    Algorithm.T.snapshot(v, wr);
    TRY
      Wr.PutChar(wr, ')')
    EXCEPT
    ELSE
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultSnapshot write error");
    END;
  END #(_ALGNAME_)DefaultSnapshot;

PROCEDURE #(_ALGNAME_)DefaultRestore (v: T; rd: Rd.T)
  RAISES {KinemaClass.Error} =
  <* LL = Pane.mu *>
  BEGIN
    IF rd = NIL THEN RETURN END;
    IF NOT KinemaUtil.EatChar(rd, '(') THEN
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultRestore read error");
    END;
    IF v.eventData = NIL THEN
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultRestore: " & "eventData not set!");
    END;
    TRY
      v.eventData.restore(rd);
      v.updateEventCounts(FALSE);
      FromLay(v.eventData, v);
    EXCEPT
    ELSE
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultRestore error");
    END;
    Algorithm.T.restore(v, rd);
    IF NOT KinemaUtil.EatChar(rd, ')') THEN
      RAISE KinemaClass.Error(
          "#(_ALGNAME_)AlgClass.#(_ALGNAME_)DefaultRestore read error");
    END;
  END #(_ALGNAME_)DefaultRestore;

(* Default methods of the feedback events. *)
#{_FEEDBACK

PROCEDURE #(_EVENT_) (self: T
#{
    ; <*UNUSED*> #(_ARGMODE_)#(_ARGNAME_): #(_ARGTYPE_)
#}
    ) =
  <* LL = Pane.mu *>
  BEGIN
    self.evtHandled := FALSE;
  END #(_EVENT_);
#}

BEGIN
END #(_ALGNAME_)AlgClass.
