// textDocument/completion: what may be written at the cursor. It is found
// from the text before the cursor alone, so that an unfinished declaration,
// or a file that does not parse, still gets it.
#pragma once

#include "lsp/Session.h"

namespace tessel::lsp {

Json Completion(Session& session, const Json& params);

}  // namespace tessel::lsp
