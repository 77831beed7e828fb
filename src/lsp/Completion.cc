#include "lsp/Completion.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Directives.h"
#include "EventFile.h"
#include "lsp/DirectiveHelp.h"
#include "lsp/EventTokens.h"

namespace tessel::lsp {
namespace {

// The protocol's CompletionItemKind.
enum class ItemKind {
  Function = 3,
  Variable = 6,
  Class = 7,
  Module = 9,
  Keyword = 14,
  Snippet = 15
};

struct Keyword {
  std::string_view word;
  std::string_view detail;
};

// The keywords that begin the parts of a file, in their order there: after
// an ALGDATA section or an event only the event keywords may follow.
constexpr Keyword kDeclarationKeywords[] = {
    {"IMPORT", "imports interfaces into the generated units"},
    {"ALGDATA", "the algorithm's data, up to a blank line"},
    {"OUTPUT", "declares an output event"},
    {"PROCEDURE", "declares an output event, as OUTPUT does"},
    {"UPDATE", "declares an update event"},
    {"FEEDBACK", "declares a feedback event"},
};
constexpr std::size_t kFirstEventKeyword = 2;

constexpr Keyword kModes[] = {
    {"VALUE", "passes the group's arguments by value, as no mode does"},
    {"READONLY", "passes the group's arguments READONLY"},
};

// What may be written where the cursor stands.
enum class Place { Nothing, Declaration, Mode, Type, PrintProc };

struct Context {
  Place place = Place::Nothing;
  bool eventsOnly = false;  // after an ALGDATA section or an event
  std::string_view type;    // of the group whose print procedure is written
};

// Follows the grammar over the tokens before the cursor, forgiving every
// mistake: a keyword that begins a declaration begins one wherever it
// stands, so that the declaration being written is read as such even after
// an unfinished one.
class ContextScanner {
 public:
  void Take(const EventToken& token) {
    if (token.kind == EventToken::Kind::Word && StartsDeclaration(token.text)) {
      return Declare(token.text);
    }
    if (token.kind == EventToken::Kind::AlgDataText) return;
    if (InArguments() && token.Is(';')) {
      at_ = At::GroupStart;
    } else if (InArguments() && token.Is(')')) {
      at_ = At::AfterArguments;
    } else {
      Within(token);
    }
  }

  Context Found() const {
    Place place = Place::Nothing;
    switch (at_) {
      case At::Top: place = Place::Declaration; break;
      case At::GroupStart: place = Place::Mode; break;
      case At::Type: place = Place::Type; break;
      case At::PrintProc: place = Place::PrintProc; break;
      case At::Stray:
      case At::Imports:
      case At::EventHead:
      case At::Names:
      case At::GroupRest:
      case At::AfterArguments: break;
    }
    return {place, eventsOnly_, type_};
  }

 private:
  enum class At {
    Top,             // where a declaration may begin
    Stray,           // after a word that begins none, up to a semicolon
    Imports,         // in an IMPORT list
    EventHead,       // after an event keyword: its priority and name
    GroupStart,      // where an argument group begins, with its mode
    Names,           // the group's names
    Type,            // after the colon
    GroupRest,       // after the type
    PrintProc,       // after the "[" of the print procedure
    AfterArguments,  // after the ")"
  };

  bool InArguments() const {
    return at_ == At::GroupStart || at_ == At::Names || at_ == At::Type || at_ == At::GroupRest ||
           at_ == At::PrintProc;
  }

  void Declare(std::string_view keyword) {
    if (keyword == "IMPORT") {
      at_ = At::Imports;
      return;
    }
    eventsOnly_ = true;
    at_ = keyword == "ALGDATA" ? At::Top : At::EventHead;
  }

  void Within(const EventToken& token) {
    bool word = token.kind == EventToken::Kind::Word;
    switch (at_) {
      case At::Top:
        if (!token.Is(';')) at_ = At::Stray;
        break;
      case At::Stray:
      case At::Imports:
      case At::AfterArguments:
        if (token.Is(';')) at_ = At::Top;
        break;
      case At::EventHead:
        if (token.Is(';')) at_ = At::Top;
        if (token.Is('(')) at_ = At::GroupStart;
        break;
      case At::GroupStart:
        if (word) at_ = At::Names;
        if (token.Is(':')) at_ = At::Type;
        break;
      case At::Names:
        if (token.Is(':')) at_ = At::Type;
        break;
      case At::Type:
        type_ = word ? token.text : std::string_view();
        if (word) at_ = At::GroupRest;
        if (token.Is('[')) at_ = At::PrintProc;
        break;
      case At::GroupRest:
        if (token.Is('[')) at_ = At::PrintProc;
        break;
      case At::PrintProc:
        if (word || token.Is(']')) at_ = At::GroupRest;
        break;
    }
  }

  At at_ = At::Top;
  bool eventsOnly_ = false;
  std::string_view type_;
};

// The names of the IMPORT lists, each once. The lists stand before the
// ALGDATA section and the events, so the look ends at the first of those.
std::vector<std::string_view> ImportsOf(std::string_view text) {
  std::vector<std::string_view> names;
  bool inList = false;
  EventLexer lexer(text);
  while (std::optional<EventToken> token = lexer.Next()) {
    bool word = token->kind == EventToken::Kind::Word;
    if (word && token->text == "IMPORT") {
      inList = true;
    } else if (word && StartsDeclaration(token->text)) {
      break;
    } else if (inList && word && !IsKeyword(token->text)) {
      if (std::find(names.begin(), names.end(), token->text) == names.end())
        names.push_back(token->text);
    } else if (!token->Is(',')) {
      inList = false;
    }
  }
  return names;
}

Json Item(std::string_view label, ItemKind kind, std::string_view detail, const Json& range) {
  return {{"label", label},
          {"kind", static_cast<int>(kind)},
          {"detail", detail},
          {"textEdit", {{"range", range}, {"newText", label}}}};
}

void AddImports(Json& items, std::string_view text, const Json& range) {
  for (std::string_view name : ImportsOf(text)) {
    items.push_back(Item(std::string(name) + ".", ItemKind::Module,
                         "an interface that the file imports", range));
  }
}

void AddTypes(Json& items, const Json& range) {
  for (const DefaultPrintProc& entry : kDefaultPrintProcs) {
    std::string detail = "a built-in type, printed with " + std::string(entry.printProc);
    items.push_back(Item(entry.type, ItemKind::Class, detail + " by default", range));
  }
}

// The default print procedures, each once, with the types that they are the
// default of; that of the group's type comes preselected.
void AddPrintProcs(Json& items, std::string_view type, const Json& range) {
  for (std::size_t i = 0; i < std::size(kDefaultPrintProcs); ++i) {
    std::string_view name = kDefaultPrintProcs[i].printProc;
    auto same = [name](const DefaultPrintProc& e) { return e.printProc == name; };
    if (std::any_of(kDefaultPrintProcs, kDefaultPrintProcs + i, same)) continue;
    std::string types;
    bool preselect = false;
    for (const DefaultPrintProc& entry : kDefaultPrintProcs) {
      if (!same(entry)) continue;
      types += (types.empty() ? "" : ", ") + std::string(entry.type);
      preselect = preselect || entry.type == type;
    }
    Json item = Item(name, ItemKind::Function, "the default print procedure of " + types, range);
    if (preselect) item["preselect"] = true;
    items.push_back(std::move(item));
  }
}

void AddKeywords(Json& items, std::span<const Keyword> keywords, const Json& range) {
  for (const Keyword& k : keywords)
    items.push_back(Item(k.word, ItemKind::Keyword, k.detail, range));
}

Json EventFileItems(std::string_view text, std::size_t cursor, const LineMap& lines) {
  std::string_view before = text.substr(0, cursor);
  EventLexer lexer(before);
  ContextScanner scanner;
  std::optional<EventToken> last;
  while (std::optional<EventToken> token = lexer.Next()) {
    if (last) scanner.Take(*last);
    last = token;
  }
  if (lexer.end() != EventLexer::End::Between) return Json::array();
  std::size_t from = cursor;
  // A word that ends at the cursor is the one being written.
  if (last && last->kind == EventToken::Kind::Word && last->End(before) == cursor) {
    from = cursor - last->text.size();
  } else if (last) {
    scanner.Take(*last);
  }
  Context context = scanner.Found();
  Json range = {{"start", ToJson(lines.PositionAt(from))},
                {"end", ToJson(lines.PositionAt(cursor))}};
  Json items = Json::array();
  switch (context.place) {
    case Place::Nothing: break;
    case Place::Declaration:
      AddKeywords(
          items,
          std::span(kDeclarationKeywords).subspan(context.eventsOnly ? kFirstEventKeyword : 0),
          range);
      break;
    case Place::Mode: AddKeywords(items, kModes, range); break;
    case Place::Type:
      AddTypes(items, range);
      AddImports(items, text, range);
      break;
    case Place::PrintProc:
      AddPrintProcs(items, context.type, range);
      AddImports(items, text, range);
      break;
  }
  return items;
}

// The directives that the marker begun at the last "#" of the cursor's line
// may become: the line directives only where that "#" starts the line.
Json TemplateItems(std::string_view text, std::size_t cursor, const LineMap& lines) {
  std::string_view before = text.substr(0, cursor);
  std::size_t lineStart = before.rfind('\n') + 1;  // 0 on the first line
  std::size_t hash = before.rfind('#');
  Json items = Json::array();
  if (hash == std::string_view::npos || hash < lineStart) return items;
  std::string_view begun = before.substr(hash);
  Json range = {{"start", ToJson(lines.PositionAt(hash))},
                {"end", ToJson(lines.PositionAt(cursor))}};
  for (const Template::Directive& d : Template::kDirectives) {
    if ((d.atLineStart && hash != lineStart) || !d.marker.starts_with(begun)) continue;
    Json item = Item(d.marker, d.atLineStart ? ItemKind::Snippet : ItemKind::Variable,
                     d.atLineStart ? "line directive" : "placeholder", range);
    item["documentation"] = {{"kind", "markdown"}, {"value", HelpOf(d.kind)}};
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

Json Completion(Session& session, const Json& params) {
  Session::Cursor at = session.CursorOf(params);
  const std::string& text = at.open.document.text;
  switch (KindOf(at.open.path, text)) {
    case DocumentKind::EventFile: return EventFileItems(text, at.offset, at.lines);
    case DocumentKind::Template: return TemplateItems(text, at.offset, at.lines);
    case DocumentKind::Other: return Json::array();
  }
  return Json::array();
}

}  // namespace tessel::lsp
