// textDocument/codeAction: the fixes that the diagnostics of a range carry,
// as quick fixes.
#pragma once

#include "lsp/Session.h"

namespace tessel::lsp {

Json CodeActions(Session& session, const Json& params);

}  // namespace tessel::lsp
