#include "lsp/EventTokens.h"

#include <utility>

#include "EventFile.h"

namespace tessel::lsp {
namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsIdChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::optional<EventToken> EventLexer::Next() {
  // A keyword at the text's end may still be being typed: no section yet.
  if (std::exchange(afterAlgData_, false) && at_ < text_.size()) return AlgDataText();
  while (at_ < text_.size() && end_ == End::Between) {
    char c = text_[at_];
    std::size_t from = at_;
    if (IsBlank(c)) {
      ++at_;
    } else if (c == '(' && Peek(1) == '*') {
      SkipComment();
    } else if (IsLetter(c)) {
      while (at_ < text_.size() && IsIdChar(text_[at_])) ++at_;
      EventToken word = Take(EventToken::Kind::Word, from);
      afterAlgData_ = word.text == "ALGDATA";
      return word;
    } else {
      ++at_;
      if (c >= '0' && c <= '9') return Take(EventToken::Kind::Digit, from);
      bool punctuation = std::string_view(",;:()[]").find(c) != std::string_view::npos;
      return Take(punctuation ? EventToken::Kind::Punctuation : EventToken::Kind::Other, from);
    }
  }
  return std::nullopt;
}

char EventLexer::Peek(std::size_t ahead) const {
  return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
}

EventToken EventLexer::Take(EventToken::Kind kind, std::size_t from) {
  return {kind, text_.substr(from, at_ - from)};
}

// Comments nest, and the "*" of an opener never closes one: "(*)" is open.
void EventLexer::SkipComment() {
  at_ += 2;
  for (int depth = 1; depth > 0;) {
    if (at_ >= text_.size()) {
      end_ = End::InComment;
      return;
    }
    if (text_[at_] == '(' && Peek(1) == '*') {
      ++depth;
      at_ += 2;
    } else if (text_[at_] == '*' && Peek(1) == ')') {
      --depth;
      at_ += 2;
    } else {
      ++at_;
    }
  }
}

// As the reader takes it: blanks on the keyword's line and its line feed are
// not the section's, which ends with the first line of blanks alone.
EventToken EventLexer::AlgDataText() {
  while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r'))
    ++at_;
  if (at_ < text_.size() && text_[at_] == '\n') ++at_;
  std::size_t from = at_;
  for (bool blankLine = true; at_ < text_.size(); ++at_) {
    if (text_[at_] == '\n') {
      if (blankLine) {
        ++at_;
        return Take(EventToken::Kind::AlgDataText, from);
      }
      blankLine = true;
    }
    blankLine = blankLine && IsBlank(text_[at_]);
  }
  end_ = End::InAlgData;
  return Take(EventToken::Kind::AlgDataText, from);
}

bool StartsDeclaration(std::string_view word) {
  return word == "IMPORT" || word == "ALGDATA" || IsEventKeyword(word);
}

bool IsKeyword(std::string_view word) {
  return StartsDeclaration(word) || word == "VALUE" || word == "READONLY";
}

}  // namespace tessel::lsp
