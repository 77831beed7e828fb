#include "lsp/Parsed.h"

#include <string>

#include "FileLayer.h"
#include "lsp/Documents.h"
#include "lsp/EventTokens.h"

namespace tessel::lsp {

std::optional<EventFile> Parsed(std::string_view text) {
  EventFile file;
  if (EventFile::Parse(*MemoryReader(std::string(text)), file)) return std::nullopt;
  return file;
}

// Everything before the token of the error is as the grammar wants it, so
// the declarations that end before it are whole, and make a file that parses.
EventFile ParsedBeforeError(std::string_view text) {
  EventFile file;
  std::optional<Diagnostic> error = EventFile::Parse(*MemoryReader(std::string(text)), file);
  if (!error) return file;
  LineMap lines(text);
  std::size_t at = lines.OffsetOf(lines.ProtocolPosition(error->range.start));
  std::size_t cut = 0;
  int depth = 0;
  EventLexer lexer(text.substr(0, at));
  while (std::optional<EventToken> token = lexer.Next()) {
    depth += token->Is('(') ? 1 : token->Is(')') ? -1 : 0;
    if ((depth == 0 && token->Is(';')) || token->kind == EventToken::Kind::AlgDataText)
      cut = token->End(text);
  }
  // Should the cut still fail, the file stays empty.
  EventFile::Parse(*MemoryReader(std::string(text.substr(0, cut))), file);
  return file;
}

std::size_t OffsetOf(const EventFile& file, std::string_view name) {
  return static_cast<std::size_t>(name.data() - file.Text().data());
}

// The reader puts the default print procedures' spellings after the text.
bool TakesDefault(const EventFile& file, const EventFile::ArgGroup& group) {
  return group.printProc.size() != 0 && group.printProc.at() >= file.Text().size();
}

}  // namespace tessel::lsp
