#include "EventFile.h"

#include <array>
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

std::string_view TokenName(Token token) {
  return kTokenName[static_cast<int>(token)];
}

enum class CharClass : std::uint8_t { Other, Blank, IdChar };

constexpr std::size_t kMaxIdentifier = 256;

struct Tables {
  std::array<CharClass, 256> charClassOf{};
  // Shared objects: two groups of INTEGER (or INTEGER and CARDINAL) get the same
  // print-procedure text.
  std::vector<std::pair<std::string_view, SharedText>> defaultPrintProcs;
};

Tables BuildTables() {
  Tables t;
  for (unsigned char c : std::string_view(" \t\n\r")) t.charClassOf[c] = CharClass::Blank;
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || (c >= '0' && c <= '9') || c == '.' || c == '_') {
      t.charClassOf[c] = CharClass::IdChar;
    }
  }
  auto text = [](const char* s) { return std::make_shared<const std::string>(s); };
  SharedText fmtInt = text("Fmt.Int");
  SharedText encode = text("TextConv.Encode");
  t.defaultPrintProcs = {
      {"INTEGER", fmtInt},
      {"BOOLEAN", text("ParloFmt.Bool")},
      {"CARDINAL", fmtInt},
      {"REAL", text("ParloFmt.Real")},
      {"LONGREAL", text("Fmt.LongReal")},
      {"EXTENDED", text("Fmt.Extended")},
      {"Text.T", encode},
      {"TEXT", encode},
  };
  return t;
}

const Tables& SharedTables() {
  static const Tables tables = BuildTables();
  return tables;
}

// The one failure of the reader; it never leaves EventFile::Parse.
struct Error {
  std::string message;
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

// Lexer and recursive-descent parser over one file, with one character and
// one token of look-ahead. Line numbers are 64-bit so that no input, however
// long, can overflow them.
class Scanner {
 public:
  Scanner(Reader& reader, const Tables& tables) : reader_(reader), tables_(tables) {}

  void ParseFile(EventFile& result) {
    GetToken();
    ParseImports();
    ParseAlgData();
    ParseEvents();
    if (token_ != Token::EndOfFile) {
      ParseErr(!events_.empty() || algData_
                   ? "OUTPUT, PROCEDURE, UPDATE, or FEEDBACK"
                   : "IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK");
    }
    result.imports = std::move(imports_);
    result.algData = std::move(algData_);
    result.events = std::move(events_);
  }

 private:
  CharClass ClassOf(char c) const { return tables_.charClassOf[static_cast<unsigned char>(c)]; }

  [[noreturn]] void Err(std::string_view message) const {
    throw Error{"line " + std::to_string(tokenLine_) + ": " + std::string(message)};
  }

  [[noreturn]] void ParseErr(std::string_view expected) const {
    std::string found(TokenName(token_));
    if (token_ == Token::Identifier || token_ == Token::Digit) {
      found += " = \"" + tokenText_ + "\"";
    }
    Err("syntax error, expected " + std::string(expected) + ", but found " + found);
  }

  void NextChar() {
    if (atEnd_) {
      ch_ = '\0';
      return;
    }
    switch (reader_.ReadChar(ch_)) {
      case IoStatus::Ok:
        if (ch_ == '\n') ++line_;
        return;
      case IoStatus::End:
        ch_ = '\0';
        atEnd_ = true;
        return;
      case IoStatus::Failed: Err("problem reading event file" + SystemErrors(reader_.errors()));
      case IoStatus::Interrupted: Err("interrupted while reading event file");
    }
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
        tokenText_.assign(1, ch_);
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

  void ScanIdentifier() {
    tokenText_.clear();
    while (ClassOf(ch_) == CharClass::IdChar) {
      if (tokenText_.size() == kMaxIdentifier) Err("identifier too long");
      tokenText_ += ch_;
      NextChar();
    }
    token_ = KeywordOrIdentifier(tokenText_);
  }

  static Token KeywordOrIdentifier(std::string_view text) {
    static constexpr std::pair<std::string_view, Token> kKeywords[] = {
        {"VALUE", Token::KwValue},       {"OUTPUT", Token::KwOutput},
        {"IMPORT", Token::KwImport},     {"UPDATE", Token::KwUpdate},
        {"ALGDATA", Token::KwAlgData},   {"FEEDBACK", Token::KwFeedback},
        {"READONLY", Token::KwReadonly}, {"PROCEDURE", Token::KwProcedure},
    };
    for (const auto& [keyword, token] : kKeywords) {
      if (text == keyword) return token;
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
        imports_.push_back(tokenText_);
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
    algData_ = GetSection();
    GetToken();
  }

  // Raw text from the keyword up to and including the first blank line, or to
  // the end of input. Comments are not recognised here.
  std::string GetSection() {
    while (ch_ == ' ' || ch_ == '\t' || ch_ == '\r') NextChar();
    if (ch_ == '\n') NextChar();
    std::string text;
    bool lineIsBlank = true;
    for (;;) {
      if (ch_ == '\0') return text;
      text += ch_;
      if (ch_ == '\n') {
        if (lineIsBlank) return text;  // the line feed stays current
        lineIsBlank = true;
      }
      lineIsBlank = lineIsBlank && ClassOf(ch_) == CharClass::Blank;
      NextChar();
    }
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
      EventFile::Event& event = events_.emplace_back();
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
      GetToken();
      if (token_ == Token::LParen) {
        GetToken();
        ParseArgs(event.args);
        GetToken();
      }
      if (token_ != Token::Semicolon) ParseErr("';'");
      GetToken();
    }
  }

  // Leaves with the token ")" not yet consumed.
  void ParseArgs(std::vector<EventFile::EventArg>& args) {
    for (;;) {
      ArgMode mode = ArgMode::Value;
      if (token_ == Token::KwValue) {
        GetToken();
      } else if (token_ == Token::KwReadonly) {
        mode = ArgMode::Readonly;
        GetToken();
      } else if (token_ == Token::RParen) {
        return;
      }
      if (token_ != Token::Identifier) ParseErr("argument name");
      std::size_t groupStart = args.size();
      while (token_ == Token::Identifier) {
        args.push_back({mode, tokenText_, nullptr, nullptr});
        GetToken();
        if (token_ != Token::Comma) break;
        GetToken();
      }
      if (token_ != Token::Colon) ParseErr("':' type name");
      GetToken();
      if (token_ != Token::Identifier) ParseErr("type name");
      auto type = std::make_shared<const std::string>(tokenText_);
      GetToken();
      SharedText printProc = ParsePrintProc(*type);
      for (std::size_t i = groupStart; i < args.size(); ++i) {
        args[i].type = type;
        args[i].printProc = printProc;
      }
      if (token_ == Token::Semicolon) {
        GetToken();
      } else if (token_ == Token::RParen) {
        return;
      } else {
        ParseErr("';' or ')'");
      }
    }
  }

  SharedText ParsePrintProc(const std::string& type) {
    if (token_ != Token::LBracket) {
      for (const auto& [typeName, printProc] : tables_.defaultPrintProcs) {
        if (typeName == type) return printProc;
      }
      ParseErr("print procedure for type " + type);
    }
    GetToken();
    auto printProc = std::make_shared<const std::string>();
    if (token_ == Token::Identifier) {
      printProc = std::make_shared<const std::string>(tokenText_);
      GetToken();
    }
    if (token_ != Token::RBracket) ParseErr("closing ']'");
    GetToken();
    return printProc;
  }

  Reader& reader_;
  const Tables& tables_;
  char ch_ = ' ';  // a blank, so the first token begins by reading
  bool atEnd_ = false;
  Token token_ = Token::EndOfFile;
  std::int64_t tokenLine_ = 0;
  std::int64_t line_ = 1;
  std::string tokenText_;

  std::optional<std::string> algData_;
  std::vector<std::string> imports_;
  std::vector<EventFile::Event> events_;
};

}  // namespace

std::optional<std::string> EventFile::Parse(Reader& reader, EventFile& file) {
  file = EventFile{};
  try {
    Scanner(reader, SharedTables()).ParseFile(file);
  } catch (const Error& error) {
    return error.message;
  }
  return std::nullopt;
}

}  // namespace tessel
