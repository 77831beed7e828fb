#include "Modula3Tokens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace tessel::m3 {
namespace {

constexpr std::array<std::string_view, 61> kReserved = {
    "AND",      "ANY",       "ARRAY",  "AS",        "BEGIN",   "BITS",      "BRANDED",   "BY",
    "CASE",     "CONST",     "DIV",    "DO",        "ELSE",    "ELSIF",     "END",       "EVAL",
    "EXCEPT",   "EXCEPTION", "EXIT",   "EXPORTS",   "FINALLY", "FOR",       "FROM",      "GENERIC",
    "IF",       "IMPORT",    "IN",     "INTERFACE", "LOCK",    "LOOP",      "METHODS",   "MOD",
    "MODULE",   "NOT",       "OBJECT", "OF",        "OR",      "OVERRIDES", "PROCEDURE", "RAISE",
    "RAISES",   "READONLY",  "RECORD", "REF",       "REPEAT",  "RETURN",    "REVEAL",    "ROOT",
    "SET",      "THEN",      "TO",     "TRY",       "TYPE",    "TYPECASE",  "UNSAFE",    "UNTIL",
    "UNTRACED", "VALUE",     "VAR",    "WHILE",     "WITH",
};

// Predeclared names that no declaration may take.
constexpr std::array<std::string_view, 42> kReservedIdentifiers = {
    "ABS",      "ADDRESS",  "ADR",      "ADRSIZE", "BITSIZE", "BOOLEAN",  "BYTESIZE",
    "CARDINAL", "CEILING",  "CHAR",     "DEC",     "DISPOSE", "EXTENDED", "FALSE",
    "FIRST",    "FLOAT",    "FLOOR",    "INC",     "INTEGER", "ISTYPE",   "LAST",
    "LONGINT",  "LONGREAL", "LOOPHOLE", "MAX",     "MIN",     "MUTEX",    "NARROW",
    "NEW",      "NIL",      "NULL",     "NUMBER",  "ORD",     "REAL",     "REFANY",
    "ROUND",    "SUBARRAY", "TEXT",     "TRUE",    "TRUNC",   "TYPECODE", "VAL",
};

// The lookup is a binary search, which can miss words in an unsorted list, so a word added out of
// order stops the build.
static_assert(std::is_sorted(kReserved.begin(), kReserved.end()));

// The lengths of the words of a list by their first letter, so that most
// names are told apart from all of them without a search.
template <std::size_t N>
constexpr std::array<std::uint32_t, 26> LengthsByInitial(
    const std::array<std::string_view, N>& words) {
  std::array<std::uint32_t, 26> lengths{};
  for (std::string_view word : words)
    lengths[static_cast<std::size_t>(word[0] - 'A')] |= 1u << word.size();
  return lengths;
}

constexpr auto kKeywordLengths = LengthsByInitial(kReserved);
constexpr auto kReservedIdentifierLengths = LengthsByInitial(kReservedIdentifiers);

bool MayBeIn(const std::array<std::uint32_t, 26>& lengths, std::string_view word) {
  if (word.empty() || word.size() > 31 || word[0] < 'A' || word[0] > 'Z') return false;
  if (!(lengths[static_cast<std::size_t>(word[0] - 'A')] & (1u << word.size()))) return false;
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
static_assert(std::is_sorted(kReservedIdentifiers.begin(), kReservedIdentifiers.end()));

constexpr std::string_view kTwoCharOperators[] = {":=", "<=", ">=", "..", "=>", "<:"};

// Without the locale: the event-file check splits a unit on every run.
bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

class Splitter {
 public:
  explicit Splitter(std::string_view s) : s_(s) {}

  Tokens Run() {
    Tokens result;
    result.tokens.reserve(s_.size() / 6);
    while (SkipBlanksAndComments(result)) {
      if (result.error) return result;
      if (!Next(result)) return result;
    }
    return result;
  }

 private:
  // Looking ahead past the end gives a NUL. One in the source looks the same, so loops that seek a
  // closing mark also test p_ against the size.
  char At(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

  void Advance(std::size_t n) {
    for (std::size_t i = 0; i < n && p_ < s_.size(); ++i) {
      if (s_[p_++] == '\n') ++line_;
    }
  }

  // False at the end of the text.
  bool SkipBlanksAndComments(Tokens& result) {
    for (;;) {
      while (p_ < s_.size() && IsBlank(s_[p_])) Advance(1);
      if (At(p_) != '(' || At(p_ + 1) != '*') return p_ < s_.size();
      int startLine = line_;
      Advance(2);
      for (int depth = 1; depth > 0;) {
        if (p_ >= s_.size()) {
          result.error = UnitFault{startLine, "comment not closed"};
          return true;
        }
        char c = s_[p_];
        if (c == '(' && At(p_ + 1) == '*') {
          ++depth;
          p_ += 2;
        } else if (c == '*' && At(p_ + 1) == ')') {
          --depth;
          p_ += 2;
        } else {
          line_ += c == '\n';
          ++p_;
        }
      }
    }
  }

  // The sign in "1.5E-3": right after the exponent letter of a real number.
  bool AtExponentSign(std::size_t numberStart) const {
    if (At(p_) != '+' && At(p_) != '-') return false;
    std::string_view scanned = s_.substr(numberStart, p_ - numberStart);
    // Without a point, the E may be a digit of a based number: 16_FE-1 is a number, a minus and
    // another number.
    return scanned.find('.') != std::string_view::npos &&
           std::string_view("EeDdXx").find(scanned.back()) != std::string_view::npos;
  }

  bool Fail(Tokens& result, const std::string& message) {
    result.error = UnitFault{line_, message};
    return false;
  }

  bool Next(Tokens& result) {
    std::size_t start = p_;
    int line = line_;
    char c = s_[p_];
    TokenKind kind = TokenKind::Operator;
    std::string text;
    if (IsLetter(c)) {
      while (p_ < s_.size() && IsIdentifierChar(s_[p_])) ++p_;  // no line feed in a name
      text = s_.substr(start, p_ - start);
      kind = IsKeyword(text) ? TokenKind::Keyword : TokenKind::Identifier;
    } else if (c >= '0' && c <= '9') {
      // A point is taken only when no second one follows, so 1..10 gives 1, the operator .. and
      // 10, while 1.5E-3 stays one number.
      while (IsIdentifierChar(At(p_)) || (At(p_) == '.' && At(p_ + 1) != '.') ||
             AtExponentSign(start)) {
        Advance(1);
      }
      kind = TokenKind::Number;
      text = s_.substr(start, p_ - start);
    } else if (c == '"' || c == '\'') {
      if (!Quoted(c, result)) return false;
      kind = c == '"' ? TokenKind::Text : TokenKind::Char;
      text = s_.substr(start, p_ - start);
    } else if (c == '<' && At(p_ + 1) == '*') {
      if (!Pragma(text, result)) return false;
      kind = TokenKind::Pragma;
    } else {
      std::string_view two = s_.substr(p_, 2);
      bool isTwo = std::find(std::begin(kTwoCharOperators), std::end(kTwoCharOperators), two) !=
                   std::end(kTwoCharOperators);
      text = std::string(s_.substr(p_, isTwo ? 2 : 1));
      if (std::string_view("+-*/<>=#&^.,;:|()[]{}").find(c) == std::string_view::npos) {
        return Fail(result, "unexpected character '" + text + "'");
      }
      Advance(text.size());
    }
    result.tokens.push_back({kind, std::move(text), line});
    return true;
  }

  bool Quoted(char quote, Tokens& result) {
    Advance(1);
    while (At(p_) != quote) {
      if (p_ >= s_.size() || At(p_) == '\n') return Fail(result, "literal not closed");
      // A backslash takes the next character with it, so an escaped quote does not end the
      // literal.
      Advance(At(p_) == '\\' ? 2 : 1);
    }
    Advance(1);
    return true;
  }

  // "<*NOWARN*>" and "<* NOWARN *>" both become "<* NOWARN *>".
  bool Pragma(std::string& text, Tokens& result) {
    Advance(2);
    std::string inner;
    while (!(At(p_) == '*' && At(p_ + 1) == '>')) {
      if (p_ >= s_.size()) return Fail(result, "pragma not closed");
      bool blank = std::isspace(static_cast<unsigned char>(s_[p_])) != 0;
      if (!blank) {
        // A blank is added only once another character follows it, so leading and trailing blanks
        // vanish and a run of blanks or line feeds becomes one.
        if (!inner.empty() && std::isspace(static_cast<unsigned char>(s_[p_ - 1]))) inner += ' ';
        inner += s_[p_];
      }
      Advance(1);
    }
    Advance(2);
    text = inner.empty() ? "<**>" : "<* " + inner + " *>";
    return true;
  }

  std::string_view s_;
  // Code that moves this without Advance must itself keep line_ at one plus the number of line
  // feeds passed.
  std::size_t p_ = 0;
  int line_ = 1;
};

}  // namespace

bool IsKeyword(std::string_view word) {
  return MayBeIn(kKeywordLengths, word) &&
         std::binary_search(kReserved.begin(), kReserved.end(), word);
}

bool IsReservedIdentifier(std::string_view word) {
  return MayBeIn(kReservedIdentifierLengths, word) &&
         std::binary_search(kReservedIdentifiers.begin(), kReservedIdentifiers.end(), word);
}

// The tokens own copies of their text, so they may outlive source.
Tokens Tokenize(std::string_view source) {
  return Splitter(source).Run();
}

std::string Joined(const std::vector<Token>& tokens) {
  std::string text;
  for (const Token& token : tokens) {
    if (!text.empty()) text += ' ';
    text += token.text;
  }
  return text;
}

}  // namespace tessel::m3
