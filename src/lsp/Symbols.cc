/*
 * Builds the outline of an event file from two readings of it: the parsed file gives names,
 * arguments and styles, and a second pass of the lexer gives the extent of each declaration.
 * DocumentSymbols parses the open document, ClausesOf cuts its text into declarations, and Outline
 * pairs these with the parsed events and writes the protocol's symbols. The pairing goes by order
 * alone, so ClausesOf must find the declarations in the order in which the parser stored the
 * events.
 */
#include "lsp/Symbols.h"

#include <optional>
#include <string>
#include <vector>

#include "EventFile.h"
#include "lsp/EventTokens.h"
#include "lsp/Parsed.h"

namespace tessel::lsp {
namespace {

// The protocol's SymbolKind.
enum class SymbolKind { Module = 2, Namespace = 3, Variable = 13, Struct = 23, Event = 24 };

// Byte offsets in the text; to is one past the last byte.
struct Span {
  std::size_t from, to;
};

// A declaration, from its keyword to its semicolon or, for ALGDATA, to the
// last character of its text that is not a blank.
struct Clause {
  std::string_view keyword;
  Span whole;
  Span keywordSpan;
};

// The clauses of a text that parses, in their order.
std::vector<Clause> ClausesOf(std::string_view text) {
  std::vector<Clause> clauses;
  int depth = 0;
  EventLexer lexer(text);
  while (std::optional<EventToken> token = lexer.Next()) {
    std::size_t end = token->End(text);
    std::size_t start = end - token->text.size();
    // A semicolon inside parentheses parts two argument groups, as in "Swap (i, j: INTEGER;
    // READONLY p: Point.T)", and must not end the clause; only one at depth 0 does.
    depth += token->Is('(') ? 1 : token->Is(')') ? -1 : 0;
    if (token->kind == EventToken::Kind::Word && StartsDeclaration(token->text)) {
      // The clause covers its keyword alone until its end is found further on.
      clauses.push_back({token->text, {start, end}, {start, end}});
    } else if (clauses.empty()) {
      // Tokens before the first declaration belong to no clause, and back() below needs one.
      continue;
    } else if (token->kind == EventToken::Kind::AlgDataText) {
      std::size_t last = token->text.find_last_not_of(" \t\r\n");
      // A section of nothing but blanks leaves the clause at its keyword.
      if (last != std::string_view::npos) clauses.back().whole.to = start + last + 1;
    } else if (depth == 0 && token->Is(';')) {
      clauses.back().whole.to = end;
    }
  }
  return clauses;
}

// Holds references only, so the file and the line map must outlive it.
class Outline {
 public:
  Outline(const EventFile& file, const LineMap& lines) : file_(file), lines_(lines) {}

  Json Of() const {
    std::vector<Clause> clauses = ClausesOf(file_.Text());
    Json symbols = Json::array();
    Json imports = Json::array();
    // These point into clauses, which must not grow from here on.
    std::vector<const Clause*> importClauses;
    std::size_t event = 0;
    for (const Clause& clause : clauses) {
      if (clause.keyword == "IMPORT") {
        importClauses.push_back(&clause);
      } else if (clause.keyword == "ALGDATA") {
        symbols.push_back(Symbol("ALGDATA", "", SymbolKind::Struct, clause.whole,
                                 clause.keywordSpan, Json::array()));
      } else if (event < file_.events.size()) {
        // The n-th event clause goes with the n-th parsed event; clauses beyond the last event get
        // no symbol.
        symbols.push_back(EventSymbol(file_.events[event++], clause.whole));
      }
    }
    if (importClauses.empty()) return symbols;
    for (const EventFile::Import& import : file_.imports) {
      Span name = NameSpan(import.name);
      imports.push_back(Symbol(import.name, "", SymbolKind::Module, name, name, Json::array()));
    }
    // All the IMPORT declarations share one symbol, which reaches from the first keyword to the
    // last semicolon and stands before the others.
    Span whole = {importClauses.front()->whole.from, importClauses.back()->whole.to};
    symbols.insert(symbols.begin(), Symbol("IMPORT", "", SymbolKind::Namespace, whole,
                                           importClauses.front()->keywordSpan, std::move(imports)));
    return symbols;
  }

 private:
  Json EventSymbol(const EventFile::Event& event, Span whole) const {
    Json args = Json::array();
    for (const EventFile::EventArg& arg : file_.ArgsOf(event)) {
      const EventFile::ArgGroup& group = file_.GroupOf(arg);
      std::string detail = group.mode == ArgMode::Readonly ? "READONLY " : "VALUE ";
      // An empty print procedure is shown as "[ ]", the way it is written in the file.
      detail += std::string(file_.View(group.type)) + " [" +
                (group.printProc.size() == 0 ? " " : std::string(file_.View(group.printProc))) +
                "]";
      Span name = NameSpan(arg.name);
      args.push_back(
          Symbol(file_.View(arg.name), detail, SymbolKind::Variable, name, name, Json::array()));
    }
    std::string detail =
        std::string(kEventStyles[StyleOf(event.style)].word) + " event, priority " + event.priority;
    return Symbol(file_.View(event.name), detail, SymbolKind::Event, whole, NameSpan(event.name),
                  std::move(args));
  }

  static Span NameSpan(EventFile::TextRef name) { return {name.at(), name.at() + name.size()}; }

  // An import's name is a plain view that carries no offset, unlike a TextRef, so its place in the
  // file is looked up.
  Span NameSpan(std::string_view name) const {
    std::size_t at = OffsetOf(file_, name);
    return {at, at + name.size()};
  }

  // The protocol counts lines and UTF-16 units, so the byte offsets go through the line map.
  Json RangeOf(Span span) const {
    return {{"start", ToJson(lines_.PositionAt(span.from))},
            {"end", ToJson(lines_.PositionAt(span.to))}};
  }

  Json Symbol(std::string_view name, std::string_view detail, SymbolKind kind, Span whole,
              Span selection, Json children) const {
    Json symbol = {{"name", name},
                   {"kind", static_cast<int>(kind)},
                   {"range", RangeOf(whole)},
                   {"selectionRange", RangeOf(selection)}};
    // Both members are optional in the protocol and are left out when empty.
    if (!detail.empty()) symbol["detail"] = detail;
    if (!children.empty()) symbol["children"] = std::move(children);
    return symbol;
  }

  const EventFile& file_;
  const LineMap& lines_;
};

}  // namespace

Json DocumentSymbols(Session& session, const Json& params) {
  Session::OpenDocument open = session.DocumentOf(params);
  // Asked after DocumentOf, so a document that is not open is still an error, while an open
  // template has an empty outline.
  if (KindOf(open.path, open.document.text) != DocumentKind::EventFile) return Json::array();
  EventFile file = ParsedBeforeError(open.document.text);
  LineMap lines(open.document.text);
  return Outline(file, lines).Of();
}

}  // namespace tessel::lsp
