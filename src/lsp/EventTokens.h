// The tokens of an event file, split as the reader splits them but never
// failing: completion looks at the text before the cursor, which is seldom a
// whole file, and the symbols need the places of keywords and semicolons,
// which the record does not keep.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessel::lsp {

struct EventToken {
  enum class Kind {
    Word,         // an identifier or a keyword
    Digit,        // one character, as the reader has them
    Punctuation,  // one of , ; : ( ) [ ]
    AlgDataText,  // the raw text of an ALGDATA section, up to its blank line
    Other,        // a byte that starts no token
  };
  Kind kind;
  std::string_view text;  // a view into the text that was split

  std::size_t End(std::string_view whole) const {
    return static_cast<std::size_t>(text.data() - whole.data()) + text.size();
  }
  bool Is(char punctuation) const {
    return kind == Kind::Punctuation && text.front() == punctuation;
  }
};

// The tokens of a text one at a time, so that a look at its start need not
// split the rest.
class EventLexer {
 public:
  explicit EventLexer(std::string_view text) : text_(text) {}

  // The next token; nothing at the text's end.
  std::optional<EventToken> Next();

  // Where the text ends: between tokens, or inside a comment or an ALGDATA
  // section that it does not close. Known once Next gives nothing.
  enum class End { Between, InComment, InAlgData };
  End end() const { return end_; }

 private:
  char Peek(std::size_t ahead) const;
  void SkipComment();
  EventToken AlgDataText();
  EventToken Take(EventToken::Kind kind, std::size_t from);

  std::string_view text_;
  std::size_t at_ = 0;
  End end_ = End::Between;
  bool afterAlgData_ = false;  // the last token was the keyword ALGDATA
};

// IMPORT, ALGDATA or a keyword that declares an event.
bool StartsDeclaration(std::string_view word);

// One of the words that cannot be names.
bool IsKeyword(std::string_view word);

}  // namespace tessel::lsp
