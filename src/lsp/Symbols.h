// textDocument/documentSymbol: the outline of an event file, its imports,
// its ALGDATA section and its events with their arguments; for a file that
// does not parse, that of its whole declarations before the error.
#pragma once

#include "lsp/Session.h"

namespace tessel::lsp {

Json DocumentSymbols(Session& session, const Json& params);

}  // namespace tessel::lsp
