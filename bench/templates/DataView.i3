(* Benchmark template: the data view interface. It is empty: the module
   only registers the framework's generic data view for this algorithm,
   so there is nothing for clients to import. *)

INTERFACE #(_ALGNAME_)DataView;
END #(_ALGNAME_)DataView.
