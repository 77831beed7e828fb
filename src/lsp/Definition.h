// textDocument/definition. From an event's name or one of its arguments in
// an event file: the declarations that the units on disk make for it, found
// by expanding the templates of its runs over the text being edited. From a
// line of a generated unit: the template line that wrote it and the event
// whose loop pass did, found through the lines' origins.
#pragma once

#include "lsp/Session.h"

namespace tessel::lsp {

// A Location[], empty where the position leads nowhere.
Json Definition(Session& session, const Json& params);

}  // namespace tessel::lsp
