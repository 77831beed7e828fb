/*
 * Turns the fixes that a document's diagnostics carry into quick fixes for the range that the
 * client asks about. Each diagnostic with fixes is first put into its JSON form, whose range is in
 * the UTF-16 positions that the request uses, and is kept if the two ranges overlap. Each of its
 * fixes then becomes one action, with the edits under the document's URI; nothing is applied here.
 */
#include "lsp/CodeActions.h"

namespace tessel::lsp {
namespace {

bool Overlaps(const std::pair<Utf16Position, Utf16Position>& a, const Json& range) {
  std::optional<std::pair<Utf16Position, Utf16Position>> b = RangeOf(range);
  if (!b) return false;
  auto before = [](Utf16Position x, Utf16Position y) {
    return x.line < y.line || (x.line == y.line && x.character < y.character);
  };
  // Ranges that touch overlap: a cursor at a name's end is on it.
  return !before(a.second, b->first) && !before(b->second, a.first);
}

}  // namespace

Json CodeActions(Session& session, const Json& params) {
  Session::OpenDocument open = session.DocumentOf(params);
  const Json* asked = Member(params, "range");
  std::optional<std::pair<Utf16Position, Utf16Position>> range =
      asked ? RangeOf(*asked) : std::nullopt;
  if (!range) throw RequestError{ErrorCode::InvalidParams, "no range"};
  LineMap lines(open.document.text);
  Json actions = Json::array();
  for (const Diagnostic& d : session.DiagnosticsOf(open)) {
    if (d.fixes.empty()) continue;
    Json diagnostic = DiagnosticJson(d, lines, open.uri);
    if (!Overlaps(*range, diagnostic["range"])) continue;
    for (const Fix& fix : d.fixes) {
      Json edits = Json::array();
      for (const TextEdit& edit : fix.edits) {
        edits.push_back({{"range", RangeJson(lines, edit.range)}, {"newText", edit.text}});
      }
      // A fix is preferred only as its diagnostic's sole one: with two, neither is marked.
      actions.push_back({{"title", fix.title},
                         {"kind", "quickfix"},
                         {"diagnostics", Json::array({diagnostic})},
                         {"isPreferred", d.fixes.size() == 1},
                         {"edit", {{"changes", {{open.uri, edits}}}}}});
    }
  }
  return actions;
}

}  // namespace tessel::lsp
