(* Benchmark template: the transcript view module. Each output and update
   event writes one line, with the arguments formatted by their print
   procedures when the "args" switch is on. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

<* PRAGMA LL *>

MODULE #(_ALGNAME_)TranscriptView;

$KFmt
$Fmt
$Formwell
$Rd
$Filter
$TextEditPane
$TextPort
$Pane
$View
$Wr
$KinemaClass
$KinemaPanel
$#(_ALGNAME_)ViewClass
#(_IMPORTS_)

<* FATAL Formwell.Error, Formwell.Unimplemented *>

REVEAL
  T = Public BRANDED OBJECT
    lay: Formwell.T := NIL;
    te: TextEditPane.T := NIL;
  OVERRIDES
    init := TViewInit;
    install := TViewInstall;
    delete := TViewDelete;
    snapshot := TViewSnapshot;
    restore := TViewRestore;
    config := TViewConfig;
    reactivity := TViewReactivity;
    startrun := TViewStartrun;
    endrun := TViewEndrun;
#{_OUTPUT
    oe#(_EVENT_) := #(_EVENT_);
#}
#{_UPDATE
    ue#(_EVENT_) := #(_EVENT_);
#}
  END;

PROCEDURE TViewInit (view: T): T =
  <* LL = Pane.mu *>
  BEGIN
    TViewKTrace(view, "init");
    RETURN #(_ALGNAME_)ViewClass.T.init(view, NIL);
  END TViewInit;

PROCEDURE Clear (<* UNUSED *> lay : Formwell.T;
                 <* UNUSED *> name: TEXT;
                              cl  : REFANY;
                 <* UNUSED *> time: Pane.TimeStamp) =
  BEGIN
    TextPort.SetText(NARROW(cl, T).te.tp, "")
  END Clear;

PROCEDURE TViewInstall (view: T) =
  <* LL = Pane.mu *>
  BEGIN
    view.lay := KinemaPanel.NewForm("#(_ALGNAME_)TranscriptView.lay");
    view.te := Formwell.GetPane(view.lay, "transcript");
    TViewKTrace(view, "install");
    Formwell.AttachProc(view.lay, "clear", Clear, view);
    EVAL Filter.Replace(view, view.lay);
    #(_ALGNAME_)ViewClass.T.install(view);
  END TViewInstall;

PROCEDURE TViewDelete (view: T) =
  <* LL = Pane.mu *>
  BEGIN
    TViewKTrace(view, "delete");
    #(_ALGNAME_)ViewClass.T.delete(view);
  END TViewDelete;

PROCEDURE TViewSnapshot (view: T; wr: Wr.T) RAISES {KinemaClass.Error} =
  <* LL = Pane.mu *>
  BEGIN
    TViewKTrace(view, "snapshot");
    #(_ALGNAME_)ViewClass.T.snapshot(view, wr);
  END TViewSnapshot;

PROCEDURE TViewRestore (view: T; rd: Rd.T) RAISES {KinemaClass.Error} =
  <* LL = Pane.mu *>
  BEGIN
    TViewKTrace(view, "restore");
    #(_ALGNAME_)ViewClass.T.restore(view, rd);
  END TViewRestore;

PROCEDURE TViewConfig (view: T; state: KinemaClass.StateChange; o: KinemaClass.T) =
  <* LL = Pane.mu *>
  BEGIN
    TViewKTrace(view, "config");
    #(_ALGNAME_)ViewClass.T.config(view, state, o);
  END TViewConfig;

PROCEDURE TViewReactivity (view: T; <*UNUSED*> on: BOOLEAN) =
  <* LL = Pane.mu *>
  BEGIN
    TViewKTrace(view, "reactivity");
    #(_ALGNAME_)ViewClass.T.reactivity(view, TRUE);
  END TViewReactivity;

PROCEDURE TViewStartrun (view: T) =
  <* LL = {} *>
  BEGIN
    TViewKTrace(view, "startrun");
    #(_ALGNAME_)ViewClass.T.startrun(view);
  END TViewStartrun;

PROCEDURE TViewEndrun (view: T) =
  <* LL = {} *>
  BEGIN
    TViewKTrace(view, "endrun");
    #(_ALGNAME_)ViewClass.T.endrun(view);
  END TViewEndrun;

(* Output events: the caller holds no lock. *)
#{_OUTPUT

(* #(_EVENT_)(#(_ARGNAMES_)) with the types #(_ARGTYPES_) *)
PROCEDURE #(_EVENT_) (view: T#(_SEMI_ARGSTR_)) =
  <* LL = {} *>
  BEGIN
    LOCK Pane.mu DO
      IF Formwell.GetBoolean(view.lay, "alg") THEN
        IF NOT Formwell.GetBoolean(view.lay, "args") THEN
          TViewTrace(view, "#(_EVENT_) ...")
        ELSE
          TViewTrace(view, "#(_EVENT_) "
#{
          & #(_ARGFMT_)(#(_ARGNAME_))
#|
          & " "
#}
          )
        END
      END
    END
  END #(_EVENT_);
#}

(* Update events: the caller holds Pane.mu. *)
#{_UPDATE

(* #(_EVENT_)(view#(_COMMA_ARGNAMES_)) with the types T#(_COMMA_ARGTYPES_) *)
PROCEDURE #(_EVENT_) (view: T#(_SEMI_ARGSTR_)) =
  <* LL = Pane.mu *>
  BEGIN
    IF Formwell.GetBoolean(view.lay, "alg") THEN
      IF NOT Formwell.GetBoolean(view.lay, "args") THEN
        TViewTrace(view, "#(_EVENT_) ...")
      ELSE
        TViewTrace(view, "#(_EVENT_) "
#{
        & #(_ARGFMT_)(#(_ARGNAME_))
#|
        & " "
#}
        )
      END
    END
  END #(_EVENT_);
#}

PROCEDURE TViewKTrace (view: T; t: TEXT) =
  BEGIN
    IF view.lay # NIL AND Formwell.GetBoolean(view.lay, "kinema") THEN
      TextPort.PutText(view.te.tp, "**kinema:  " & t & "\n");
      TextPort.Normalize(view.te.tp, LAST(INTEGER))
    END
  END TViewKTrace;

PROCEDURE TViewTrace (view: T; t: TEXT) =
  BEGIN
    TextPort.PutText(view.te.tp, "--event: " & t & "\n");
    TextPort.Normalize(view.te.tp, LAST(INTEGER))
  END TViewTrace;

PROCEDURE TViewNew (): View.T =
  BEGIN
    RETURN NEW(T).init()
  END TViewNew;

BEGIN
  KinemaPanel.RegisterView(
      TViewNew, "#(_ALGNAME_) Transcript View", "#(_ALGNAME_)");
END #(_ALGNAME_)TranscriptView.
