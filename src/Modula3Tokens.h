// The tokens of a Modula-3 source, and the characters and words of its names:
// the unit checker splits units into tokens, and the event-file and template
// checks ask which names Modula-3 reserves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UnitFault.h"

namespace tessel::m3 {

enum class TokenKind { Identifier, Keyword, Number, Text, Char, Pragma, Operator };

struct Token {
  TokenKind kind;
  std::string text;  // a pragma's text has its blanks folded: "<* LL = Pane.mu *>"
  int line;
};

struct Tokens {
  std::vector<Token> tokens;
  std::optional<UnitFault> error;  // when the text cannot be split
};

// Splits source into tokens; comments, which nest, and white space are dropped.
Tokens Tokenize(std::string_view source);

// The characters of an identifier: a letter first, then letters, digits and "_".
// Told without the locale, since the event-file check asks on every run.
constexpr bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsIdentifierChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The reserved words, which the splitter makes keywords.
bool IsKeyword(std::string_view word);

// The predeclared identifiers (INTEGER, NEW, TRUE, ...), which no declaration may take.
bool IsReservedIdentifier(std::string_view word);

// The token texts alone, joined by single blanks, for tests that compare the
// structure of units without their layout.
std::string Joined(const std::vector<Token>& tokens);

}  // namespace tessel::m3
