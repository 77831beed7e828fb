// textDocument/hover: on an event, what the units of the file's run declare
// for it; on an argument, its type and print procedure; on a directive of a
// template, what it writes and where it may stand.
#pragma once

#include "lsp/Session.h"

namespace tessel::lsp {

Json Hover(Session& session, const Json& params);

}  // namespace tessel::lsp
