// What the server's requests work on: the open documents, the file system,
// the built-in templates, and the options of the run that each document's
// units come from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostic.h"
#include "lsp/Analysis.h"
#include "lsp/BuildCommands.h"
#include "lsp/Documents.h"
#include "lsp/Protocol.h"

namespace tessel {
class FileSystem;
class NamedTexts;
}  // namespace tessel

namespace tessel::lsp {

// A request that cannot be answered with a result; it is answered with this.
struct RequestError {
  ErrorCode code;
  std::string message;
};

class Session {
 public:
  Session(FileSystem& fs, NamedTexts& builtins) : fs_(fs), builtins_(builtins), builds_(fs) {}

  Documents& documents() { return documents_; }
  BuildCommands& builds() { return builds_; }
  FileSystem& fs() { return fs_; }
  NamedTexts& builtins() { return builtins_; }

  // The open document that params["textDocument"]["uri"] names; throws a
  // RequestError where there is none.
  struct OpenDocument {
    std::string uri;
    std::string path;
    const Document& document;
  };
  OpenDocument DocumentOf(const Json& params) const;

  // The position in params["position"]; throws a RequestError where there is
  // none.
  static Utf16Position PositionOf(const Json& params);

  // The open document of params and the byte offset of its position there,
  // with the document's lines, which an answer's ranges are given in.
  struct Cursor {
    OpenDocument open;
    LineMap lines;
    std::size_t offset;
  };
  Cursor CursorOf(const Json& params) const;

  // The options of the run that makes the units of the file at path: those of
  // the build's first command for it, or the default ones.
  RunOptions OptionsFor(const std::string& path);

  // Every diagnostic of an open document, as a run would give them now.
  std::vector<Diagnostic> DiagnosticsOf(const OpenDocument& open);

 private:
  FileSystem& fs_;
  NamedTexts& builtins_;
  Documents documents_;
  BuildCommands builds_;
};

}  // namespace tessel::lsp
