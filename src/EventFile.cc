#include "EventFile.h"

#include <array>
#include <iterator>
#include <limits>
#include <utility>

#include "FileLayer.h"

namespace tessel {

std::string_view StyleName(EventStyle style) {
  static constexpr std::string_view kNames[] = {"OutputEvent", "UpdateEvent", "FeedbackEvent"};
  return kNames[static_cast<int>(style)];
}

namespace {

enum class Token : std::uint8_t {
  EndOfFile,
  Identifier,
  Digit,
  KwImport,
  KwAlgData,
  KwOutput,
  KwProcedure,
  KwUpdate,
  KwFeedback,
  KwValue,
  KwReadonly,
  Comma,
  Semicolon,
  Colon,
  RParen,
  LParen,
  RBracket,
  LBracket,
};

// Printed names, quoted by syntax errors; a keyword's is also its spelling.
constexpr std::string_view kTokenName[] = {
    "<EOF>",     "<identifier>", "<digit>",  "IMPORT", "ALGDATA",  "OUTPUT",
    "PROCEDURE", "UPDATE",       "FEEDBACK", "VALUE",  "READONLY", "','",
    "';'",       "':'",          "')'",      "'('",    "']'",      "'['",
};
static_assert(std::size(kTokenName) == static_cast<std::size_t>(Token::LBracket) + 1,
              "one printed name per token");
static_assert(kTokenName[static_cast<int>(Token::KwImport)] == "IMPORT" &&
                  kTokenName[static_cast<int>(Token::KwReadonly)] == "READONLY",
              "the keywords are the tokens from KwImport to KwReadonly");

std::string_view TokenName(Token token) {
  return kTokenName[static_cast<int>(token)];
}

enum class CharClass : std::uint8_t { Other, Blank, IdChar };

constexpr std::size_t kMaxIdentifier = 256;

constexpr std::array<CharClass, 256> kCharClassOf = [] {
  std::array<CharClass, 256> table{};
  for (unsigned char c : std::string_view(" \t\n\r")) table[c] = CharClass::Blank;
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || (c >= '0' && c <= '9') || c == '.' || c == '_') table[c] = CharClass::IdChar;
  }
  return table;
}();

CharClass ClassOf(char c) {
  return kCharClassOf[static_cast<unsigned char>(c)];
}

struct DefaultPrintProc {
  std::string_view type;
  std::string_view printProc;
};

constexpr DefaultPrintProc kDefaultPrintProcs[] = {
    {"INTEGER", "Fmt.Int"},        {"BOOLEAN", "ParloFmt.Bool"}, {"CARDINAL", "Fmt.Int"},
    {"REAL", "ParloFmt.Real"},     {"LONGREAL", "Fmt.LongReal"}, {"EXTENDED", "Fmt.Extended"},
    {"Text.T", "TextConv.Encode"}, {"TEXT", "TextConv.Encode"},
};

// The one failure of the reader; it never leaves EventFile::Parse.
struct Error {
  std::string message;
  std::int64_t algDataEnd = 0;
};

std::string SystemErrors(const std::vector<std::string>& descriptions) {
  std::string text;
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    text += i == 0 ? ": " : "  ***  ";
    text += descriptions[i];
  }
  return text;
}

std::string Octal(unsigned code) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + code % 8));
    code /= 8;
  } while (code != 0);
  return digits;
}

// Lexer and recursive-descent parser over the bytes of one file, with one
// character and one token of look-ahead. A read fault stands at the end of the
// bytes read: it is raised when the lexer reads past the last of them, so it
// names the same line as when the file is read one character at a time. Line
// numbers are 64-bit so that no input, however long, can overflow them.
class Scanner {
 public:
  Scanner(std::string_view bytes, std::optional<std::string> fault, EventFile& file)
      : next_(bytes.data()),
        end_(bytes.data() + bytes.size()),
        fault_(std::move(fault)),
        file_(file) {}

  void ParseFile() {
    GetToken();
    ParseImports();
    ParseAlgData();
    ParseEvents();
    if (token_ != Token::EndOfFile) {
      ParseErr(!file_.events.empty() || file_.algData
                   ? "OUTPUT, PROCEDURE, UPDATE, or FEEDBACK"
                   : "IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK");
    }
  }

 private:
  [[noreturn]] void Err(std::string_view message) const {
    throw Error{"line " + std::to_string(tokenLine_) + ": " + std::string(message),
                completeEvents_ == 0 ? algDataEnd_ : 0};
  }

  [[noreturn]] void ParseErr(std::string_view expected) const {
    std::string found(TokenName(token_));
    if (token_ == Token::Identifier || token_ == Token::Digit) {
      (found += " = \"") += tokenText_;
      found += '"';
    }
    Err("syntax error, expected " + std::string(expected) + ", but found " + found);
  }

  // The character at next_ becomes the current one.
  void NextChar() {
    if (next_ == end_) return ReadPastEnd();
    ch_ = *next_++;
    if (ch_ == '\n') ++line_;
  }

  void ReadPastEnd() {
    if (fault_) Err(*fault_);
    ch_ = '\0';
    atEnd_ = true;
  }

  // Where the current character stands in the bytes; the end once they are used up.
  const char* Current() const { return atEnd_ ? end_ : next_ - 1; }

  static std::string_view Between(const char* begin, const char* end) {
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  }

  void GetToken() {
    for (;;) {
      while (ClassOf(ch_) == CharClass::Blank) NextChar();
      tokenLine_ = line_;
      switch (ch_) {
        case '\0':  // also a NUL byte: the rest of the input is never read
          token_ = Token::EndOfFile;
          return;
        case '(':
          NextChar();
          if (ch_ == '*') {
            SkipComment();
            continue;
          }
          token_ = Token::LParen;
          return;
        case ')': return Punctuation(Token::RParen);
        case ']': return Punctuation(Token::RBracket);
        case '[': return Punctuation(Token::LBracket);
        case ',': return Punctuation(Token::Comma);
        case ';': return Punctuation(Token::Semicolon);
        case ':': return Punctuation(Token::Colon);
        default: break;
      }
      if ((ch_ >= 'a' && ch_ <= 'z') || (ch_ >= 'A' && ch_ <= 'Z')) return ScanIdentifier();
      if (ch_ >= '0' && ch_ <= '9') {
        token_ = Token::Digit;
        tokenText_ = Between(Current(), next_);
        NextChar();
        return;
      }
      Err("illegal character: 8_" + Octal(static_cast<unsigned char>(ch_)));
    }
  }

  void Punctuation(Token token) {
    token_ = token;
    NextChar();
  }

  // Reading past the 256th character finds the 257th, which is too many.
  void ScanIdentifier() {
    const char* after = next_;
    while (after != end_ && ClassOf(*after) == CharClass::IdChar) ++after;
    tokenText_ = Between(Current(), after);
    if (tokenText_.size() > kMaxIdentifier) Err("identifier too long");
    next_ = after;
    NextChar();
    token_ = KeywordOrIdentifier(tokenText_);
  }

  static Token KeywordOrIdentifier(std::string_view text) {
    if (text.size() < 5 || text.size() > 9) return Token::Identifier;
    for (int k = static_cast<int>(Token::KwImport); k <= static_cast<int>(Token::KwReadonly); ++k) {
      if (text == kTokenName[k]) return static_cast<Token>(k);
    }
    return Token::Identifier;
  }

  // Entered on the "*" of "(*". The "*" of an opener never closes: "(*)" is open.
  void SkipComment() {
    NextChar();
    for (std::int64_t depth = 1; depth > 0;) {
      switch (ch_) {
        case '*':
          NextChar();
          if (ch_ == ')') {
            --depth;
            NextChar();
          }
          break;
        case '(':
          NextChar();
          if (ch_ == '*') {
            ++depth;
            NextChar();
          }
          break;
        case '\0': Err("EOF encountered in comment");
        default: NextChar();
      }
    }
  }

  void ParseImports() {
    while (token_ == Token::KwImport) {
      GetToken();
      while (token_ == Token::Identifier) {
        file_.imports.push_back({tokenText_, tokenLine_});
        GetToken();
        if (token_ != Token::Comma) break;
        GetToken();
      }
      if (token_ != Token::Semicolon) ParseErr("',' or ';' in IMPORT list");
      GetToken();
    }
  }

  void ParseAlgData() {
    if (token_ != Token::KwAlgData) return;
    file_.algData = {GetSection(), tokenLine_};
    GetToken();
  }

  // Raw text from the keyword up to and including the first blank line, or to
  // the end of input. Comments are not recognised here.
  std::string_view GetSection() {
    while (ch_ == ' ' || ch_ == '\t' || ch_ == '\r') NextChar();
    if (ch_ == '\n') NextChar();
    const char* start = Current();
    bool lineIsBlank = true;
    while (ch_ != '\0') {
      if (ch_ == '\n') {
        if (lineIsBlank) {
          algDataEnd_ = line_ - 1;       // the line feed has been counted
          return Between(start, next_);  // the line feed stays current
        }
        lineIsBlank = true;
      }
      lineIsBlank = lineIsBlank && ClassOf(ch_) == CharClass::Blank;
      NextChar();
    }
    return Between(start, Current());
  }

  void ParseEvents() {
    for (;;) {
      EventStyle style;
      switch (token_) {
        case Token::KwOutput:
        case Token::KwProcedure: style = EventStyle::OutputEvent; break;
        case Token::KwUpdate: style = EventStyle::UpdateEvent; break;
        case Token::KwFeedback: style = EventStyle::FeedbackEvent; break;
        default: return;
      }
      EventFile::Event& event = file_.events.emplace_back();
      event.style = style;
      GetToken();
      if (token_ == Token::LBracket) {
        GetToken();
        if (token_ != Token::Digit) ParseErr("event priority [0..9]");
        event.priority = tokenText_[0];
        GetToken();
        if (token_ != Token::RBracket) ParseErr("closing ']'");
        GetToken();
      }
      if (token_ != Token::Identifier) ParseErr("event name");
      event.name = tokenText_;
      event.line = tokenLine_;
      event.firstArg = static_cast<std::uint32_t>(file_.args.size());
      GetToken();
      if (token_ == Token::LParen) {
        GetToken();
        ParseArgs();
        GetToken();
      }
      event.argCount = static_cast<std::uint32_t>(file_.args.size() - event.firstArg);
      if (token_ != Token::Semicolon) ParseErr("';'");
      ++completeEvents_;
      GetToken();
    }
  }

  // Leaves with the token ")" not yet consumed.
  void ParseArgs() {
    for (;;) {
      EventFile::ArgGroup group;
      if (token_ == Token::KwValue) {
        GetToken();
      } else if (token_ == Token::KwReadonly) {
        group.mode = ArgMode::Readonly;
        GetToken();
      } else if (token_ == Token::RParen) {
        return;
      }
      if (token_ != Token::Identifier) ParseErr("argument name");
      auto index = static_cast<std::uint32_t>(file_.groups.size());
      while (token_ == Token::Identifier) {
        file_.args.push_back({tokenText_, index, tokenLine_});
        GetToken();
        if (token_ != Token::Comma) break;
        GetToken();
      }
      if (token_ != Token::Colon) ParseErr("':' type name");
      GetToken();
      if (token_ != Token::Identifier) ParseErr("type name");
      group.type = tokenText_;
      GetToken();
      group.printProc = ParsePrintProc(group.type);
      file_.groups.push_back(group);
      if (token_ == Token::Semicolon) {
        GetToken();
      } else if (token_ == Token::RParen) {
        return;
      } else {
        ParseErr("';' or ')'");
      }
    }
  }

  std::string_view ParsePrintProc(std::string_view type) {
    if (token_ != Token::LBracket) {
      for (const DefaultPrintProc& entry : kDefaultPrintProcs) {
        if (entry.type == type) return entry.printProc;
      }
      ParseErr("print procedure for type " + std::string(type));
    }
    GetToken();
    std::string_view printProc;
    if (token_ == Token::Identifier) {
      printProc = tokenText_;
      GetToken();
    }
    if (token_ != Token::RBracket) ParseErr("closing ']'");
    GetToken();
    return printProc;
  }

  const char* next_;  // the character after the current one
  const char* end_;
  std::optional<std::string> fault_;  // the message of a read that failed at end_
  char ch_ = ' ';                     // a blank, so the first token begins by reading
  bool atEnd_ = false;
  Token token_ = Token::EndOfFile;
  std::int64_t tokenLine_ = 0;
  std::int64_t line_ = 1;
  std::int64_t algDataEnd_ = 0;  // the blank line that ended the ALGDATA section
  std::int64_t completeEvents_ = 0;
  std::string_view tokenText_;
  EventFile& file_;
};

// Room for every event, argument and group that the bytes can hold: each event
// ends with ";", each argument name is followed by "," or ":", and each group
// has one ":". Comments and the ALGDATA text only make the bounds larger, and
// the pages of room never used are never touched. So no list grows, which
// would hold its old copy and its new one at once.
void ReserveFor(std::string_view bytes, EventFile& file) {
  // Counted by search: these characters are a few in a hundred.
  auto count = [&](char c) {
    std::size_t n = 0;
    for (std::size_t p = bytes.find(c); p != std::string_view::npos; p = bytes.find(c, p + 1)) ++n;
    return n;
  };
  std::size_t colons = count(':');
  file.events.reserve(count(';'));
  file.args.reserve(count(',') + colons);
  file.groups.reserve(colons);
}

// The message of a read that failed, or nothing.
std::optional<std::string> ReadFault(IoStatus status, const Reader& reader) {
  switch (status) {
    case IoStatus::Ok:
    case IoStatus::End: return std::nullopt;
    case IoStatus::Failed: return "problem reading event file" + SystemErrors(reader.errors());
    case IoStatus::Interrupted: return "interrupted while reading event file";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> EventFile::Parse(Reader& reader, EventFile& file,
                                            ErrorContext* context) {
  file = EventFile{};
  std::vector<char> bytes;
  std::optional<std::string> fault =
      ReadFault(reader.ReadAll(std::numeric_limits<std::size_t>::max(), bytes), reader);
  std::string_view text(bytes.data(), bytes.size());
  ReserveFor(text, file);
  try {
    Scanner(text, std::move(fault), file).ParseFile();
  } catch (const Error& error) {
    file = EventFile{};
    if (context) context->algDataEnd = error.algDataEnd;
    return error.message;
  }
  file.bytes_ = std::move(bytes);
  return std::nullopt;
}

}  // namespace tessel
