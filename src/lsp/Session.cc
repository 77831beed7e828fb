/*
 * Turns the params of a request into what its handler works on. DocumentOf finds the open
 * document, PositionOf reads the position, and CursorOf joins the two into a byte offset; what is
 * absent or malformed leaves as a RequestError. OptionsFor and DiagnosticsOf then analyse a
 * document with the options of its build.
 */
#include "lsp/Session.h"

#include "Paths.h"
#include "lsp/Uri.h"

namespace tessel::lsp {

Session::OpenDocument Session::DocumentOf(const Json& params) const {
  const Json* textDocument = Member(params, "textDocument");
  std::optional<std::string> uri = textDocument ? StringMember(*textDocument, "uri") : std::nullopt;
  if (!uri) throw RequestError{ErrorCode::InvalidParams, "no textDocument.uri"};
  const Document* document = documents_.Find(*uri);
  if (!document) throw RequestError{ErrorCode::RequestFailed, "document not open: " + *uri};
  // A uri that names no file, such as "untitled:Untitled-1", serves as its own path. The document
  // is held by reference, so the result must not outlive it.
  return {*uri, PathOf(*uri).value_or(*uri), *document};
}

Utf16Position Session::PositionOf(const Json& params) {
  const Json* asked = Member(params, "position");
  // The qualifier is needed: a bare PositionOf would find this member, which hides the namespace's
  // function.
  std::optional<Utf16Position> position = asked ? lsp::PositionOf(*asked) : std::nullopt;
  if (!position) throw RequestError{ErrorCode::InvalidParams, "no position"};
  return *position;
}

Session::Cursor Session::CursorOf(const Json& params) const {
  OpenDocument open = DocumentOf(params);
  Utf16Position position = PositionOf(params);
  LineMap lines(open.document.text);
  // Computed before lines is moved into the result.
  std::size_t offset = lines.OffsetOf(position);
  return {std::move(open), std::move(lines), offset};
}

RunOptions Session::OptionsFor(const std::string& path) {
  std::vector<BuildCommand> commands =
      Extension(path) == "evt" ? builds_.ForEventFile(path) : builds_.ForTemplate(path);
  return commands.empty() ? RunOptions{} : commands.front().options;
}

std::vector<Diagnostic> Session::DiagnosticsOf(const OpenDocument& open) {
  return lsp::DiagnosticsOf(open.path, open.document.text, OptionsFor(open.path), fs_, builtins_);
}

}  // namespace tessel::lsp
