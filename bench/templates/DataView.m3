(* Benchmark template: the data view module. It registers the framework's
   generic data view under the algorithm's name; the view shows the
   algorithm's data fields as they change. *)

(*********************************************************************
|*  NOTE: This file is generated automatically from the event
|*        definition file #(_ALGNAME_).evt.
|*********************************************************************)

MODULE #(_ALGNAME_)DataView;

IMPORT KinemaDataView, KinemaPanel;

BEGIN
  KinemaPanel.RegisterView(
      KinemaDataView.New, "#(_ALGNAME_) Data View", "#(_ALGNAME_)");
END #(_ALGNAME_)DataView.
