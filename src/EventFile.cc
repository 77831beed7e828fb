#include "EventFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "FileLayer.h"
#include "ShortKey.h"
#include "UninitializedAllocator.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel {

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

constexpr std::string_view KeywordOf(EventStyle style) {
  return kEventStyles[StyleOf(style)].keyword;
}

// Printed names, quoted by syntax errors; a keyword's is also its spelling.
constexpr std::string_view kTokenName[] = {
    "<EOF>",
    "<identifier>",
    "<digit>",
    "IMPORT",
    "ALGDATA",
    KeywordOf(EventStyle::OutputEvent),
    "PROCEDURE",
    KeywordOf(EventStyle::UpdateEvent),
    KeywordOf(EventStyle::FeedbackEvent),
    "VALUE",
    "READONLY",
    "','",
    "';'",
    "':'",
    "')'",
    "'('",
    "']'",
    "'['",
};
static_assert(std::size(kTokenName) == static_cast<std::size_t>(Token::LBracket) + 1,
              "one printed name per token");
static_assert(kTokenName[static_cast<int>(Token::KwImport)] == "IMPORT" &&
                  kTokenName[static_cast<int>(Token::KwReadonly)] == "READONLY",
              "the keywords are the tokens from KwImport to KwReadonly");

std::string_view TokenName(Token token) {
  return kTokenName[static_cast<int>(token)];
}

// The style of the events that the token declares, if it declares any.
constexpr std::optional<EventStyle> StyleDeclaredBy(Token token) {
  switch (token) {
    case Token::KwOutput:
    case Token::KwProcedure: return EventStyle::OutputEvent;
    case Token::KwUpdate: return EventStyle::UpdateEvent;
    case Token::KwFeedback: return EventStyle::FeedbackEvent;
    default: return std::nullopt;
  }
}

// The keywords begin with eight different letters, so an identifier's first
// letter names the one keyword that it can be: the keyword token by letter,
// Identifier for the letters that begin none.
constexpr std::array<Token, 256> kKeywordByLetter = [] {
  std::array<Token, 256> table{};
  table.fill(Token::Identifier);
  for (int k = static_cast<int>(Token::KwImport); k <= static_cast<int>(Token::KwReadonly); ++k) {
    auto letter = static_cast<unsigned char>(kTokenName[k][0]);
    if (table[letter] != Token::Identifier) throw "two keywords begin with one letter";
    table[letter] = static_cast<Token>(k);
  }
  return table;
}();

static_assert(
    [] {
      for (int k = static_cast<int>(Token::KwImport); k <= static_cast<int>(Token::KwReadonly);
           ++k) {
        if (kTokenName[k].size() > 16) return false;
      }
      return true;
    }(),
    "every keyword is whole in its ShortKey, which the lexer compares");

// An identifier begins with a letter and goes on with letters and the others,
// the classes from Letter on. A Punctuation character is a token by itself.
enum class CharClass : std::uint8_t { Other, Blank, Punctuation, Letter, OtherIdChar };

// The tokens from Comma on are one character each, printed as that character
// quoted. All but "(", which may open a comment instead, are Punctuation: looked
// up, so that the lexer takes no branch on which one it is.
constexpr bool IsPunctuation(int token) {
  return token >= static_cast<int>(Token::Comma) && token != static_cast<int>(Token::LParen);
}

constexpr unsigned char SpellingOf(int token) {
  return static_cast<unsigned char>(kTokenName[token][1]);
}

static_assert(
    [] {
      for (int t = static_cast<int>(Token::Comma); t < static_cast<int>(std::size(kTokenName));
           ++t) {
        std::string_view name = kTokenName[t];
        if (name.size() != 3 || name[0] != '\'' || name[2] != '\'') return false;
      }
      return true;
    }(),
    "the tokens from Comma on are one quoted character each");

constexpr std::array<Token, 256> kPunctuationToken = [] {
  std::array<Token, 256> table{};
  for (int t = 0; t < static_cast<int>(std::size(kTokenName)); ++t) {
    if (IsPunctuation(t)) table[SpellingOf(t)] = static_cast<Token>(t);
  }
  return table;
}();

constexpr std::array<CharClass, 256> kCharClassOf = [] {
  std::array<CharClass, 256> table{};
  for (unsigned char c : std::string_view(" \t\n\r")) table[c] = CharClass::Blank;
  for (int t = 0; t < static_cast<int>(std::size(kTokenName)); ++t) {
    if (IsPunctuation(t)) table[SpellingOf(t)] = CharClass::Punctuation;
  }
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) table[c] = CharClass::Letter;
    if ((c >= '0' && c <= '9') || c == '.' || c == '_') table[c] = CharClass::OtherIdChar;
  }
  return table;
}();

CharClass ClassOf(char c) {
  return kCharClassOf[static_cast<unsigned char>(c)];
}

// The characters that a step of IdCharsFrom looks at.
constexpr int kIdStep = 16;

// How many of the kIdStep characters from p are identifier characters before
// the first that is not. Found with no branch per character, whose outcome
// would depend on the length of each identifier, and so be mispredicted.
int LeadingIdChars(const char* p) {
#if defined(__SSE2__)
  // A range is tested with one signed comparison: the bias takes its first
  // byte to -128, so that only the bytes of the range fall below -128 plus
  // its size. Of the bytes that "| 0x20" makes small letters, only the
  // letters were letters before.
  auto all = [](int c) { return _mm_set1_epi8(static_cast<char>(c)); };
  auto in = [&](__m128i bytes, char first, int size) {
    return _mm_cmplt_epi8(_mm_add_epi8(bytes, all(-128 - first)), all(-128 + size));
  };
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i letter = in(_mm_or_si128(c, all(0x20)), 'a', 26);
  __m128i digit = in(c, '0', 10);
  __m128i other = _mm_or_si128(_mm_cmpeq_epi8(c, all('.')), _mm_cmpeq_epi8(c, all('_')));
  __m128i idChar = _mm_or_si128(_mm_or_si128(letter, digit), other);
  return std::countr_one(static_cast<unsigned>(_mm_movemask_epi8(idChar)));
#else
  int n = 0;
  while (n < kIdStep && ClassOf(p[n]) >= CharClass::Letter) ++n;
  return n;
#endif
}

// The end of the run of identifier characters from p.
const char* IdCharsFrom(const char* p) {
  int n;
  while ((n = LeadingIdChars(p)) == kIdStep) p += kIdStep;
  return p + n;
}

// The NULs after the bytes: the one that ends them, and the rest of a step of
// IdCharsFrom from the last character.
constexpr std::size_t kPadding = kIdStep;
static_assert(kPadding >= EventFile::kReadAhead);

// The default print procedures' spellings follow the NULs, each in the room
// that the table gives it, NULs and all.
constexpr std::size_t kSpelling = sizeof(DefaultPrintProc::printProc);
constexpr std::size_t kSpellings = kSpelling * std::size(kDefaultPrintProcs);
constexpr auto kDefaultSizes = [] {
  std::array<std::size_t, std::size(kDefaultPrintProcs)> sizes{};
  for (std::size_t d = 0; d < sizes.size(); ++d) {
    sizes[d] = std::string_view(kDefaultPrintProcs[d].printProc).size();
  }
  return sizes;
}();

// What the reader puts after the bytes.
constexpr std::size_t kAfter = kPadding + kSpellings;

// Whether a text that the reader took from the file's bytes, or a default
// print procedure, fits the read-ahead.
bool FitsReadAhead(std::string_view text) {
  return text.size() <= EventFile::kReadAhead;
}

// The one failure of the reader; it never leaves EventFile::Parse.
struct Error {
  Diagnostic diagnostic;
  EventFile::ErrorContext context;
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
// character and one token of look-ahead. The bytes are followed by kPadding NULs
// that are not part of the file, so the loops over characters stop at the first
// without a bounds check. A read fault stands at the end of the bytes read: it
// is raised when the lexer moves onto that first NUL, so it names the same line
// as when the file is read one character at a time. Line numbers are 64-bit so
// that no input, however long, can overflow them; the record's are checked to
// fit.
class Scanner {
 public:
  Scanner(std::string_view bytes, std::optional<std::string> fault, EventFile& file)
      : p_(bytes.data()),
        begin_(bytes.data()),
        end_(bytes.data() + bytes.size()),
        tokenStart_(bytes.data()),
        fault_(std::move(fault)),
        file_(file) {}

  void ParseFile() {
    if (p_ == end_) ReadPastEnd();  // the first character is read before the first token
    GetToken();
    ParseImports();
    ParseAlgData();
    ParseEvents();
    if (token_ != Token::EndOfFile) UnexpectedAfterEvents();
  }

 private:
  // The errors are kept out of line, so that the lexer's loops stay small.
  // At the current token's line, over length bytes from its start, or over
  // the whole line for a length of kWholeLine.
  [[noreturn, gnu::cold, gnu::noinline]] void Err(Code code, std::string_view message,
                                                  std::size_t length) const {
    const char* lineStart = tokenStart_;
    while (lineStart > begin_ && lineStart[-1] != '\n') --lineStart;
    const char* lineEnd = lineStart;
    while (lineEnd < end_ && *lineEnd != '\n' && lineEnd - lineStart < kMaxShownLine) ++lineEnd;
    Range range{{tokenLine_, 0}, {tokenLine_, 0}};
    if (length != kWholeLine) {
      std::int64_t column = tokenStart_ - lineStart + 1;
      range = {{tokenLine_, column}, {tokenLine_, column + static_cast<std::int64_t>(length)}};
    }
    EventFile::ErrorContext context = context_;
    context.line = Between(lineStart, lineEnd);
    throw Error{{"", range, Severity::Error, code, std::string(message), {}, {}},
                std::move(context)};
  }

  static constexpr std::size_t kWholeLine = SIZE_MAX;
  // The most of an offending line that an error keeps, for a caret under it.
  static constexpr std::ptrdiff_t kMaxShownLine = 4096;

  // The bytes of the current token: none at the end of input.
  std::size_t TokenLength() const {
    if (token_ == Token::EndOfFile) return 0;
    return tokenText_.data() == tokenStart_ ? tokenText_.size() : 1;
  }

  [[noreturn, gnu::cold, gnu::noinline]] void ParseErr(std::string_view expected) const {
    std::string found(TokenName(token_));
    if (token_ == Token::Identifier || token_ == Token::Digit) {
      (found += " = \"") += tokenText_;
      found += '"';
    }
    Err(Code::SyntaxError,
        "syntax error, expected " + std::string(expected) + ", but found " + found, TokenLength());
  }

  // A text of the bytes, or of what the reader puts after them.
  EventFile::TextRef Ref(std::string_view text) const {
    return {static_cast<std::size_t>(text.data() - begin_), text.size()};
  }

  // The current token's line, for the record.
  std::uint32_t StoredLine() const {
    if (tokenLine_ > std::numeric_limits<std::uint32_t>::max()) {
      Err(Code::TooManyLines, "more than 4294967295 lines: an event file must have fewer",
          kWholeLine);
    }
    return static_cast<std::uint32_t>(tokenLine_);
  }

  // The next character becomes the current one. A line feed is counted once
  // passed, so line_ is that of the current character.
  void Advance() {
    if (*p_ == '\n') ++line_;
    MoveTo(p_ + 1);
  }

  void MoveTo(const char* p) {
    p_ = p;
    if (p == end_) ReadPastEnd();
  }

  void ReadPastEnd() const {
    if (fault_) Err(Code::ReadError, *fault_, kWholeLine);
  }

  static std::string_view Between(const char* begin, const char* end) {
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  }

  // Blanks stop at the first NUL after the bytes, which no token starts with; so
  // the move onto it is checked only there, before the token's line is taken, as
  // if the blanks had been read one at a time. The identifiers and punctuation,
  // most tokens, are taken where the parser asks for the token, with no call;
  // the rest out of line.
  [[gnu::always_inline]] void GetToken() {
    SkipBlanks();
    if (!TakeCommonToken()) GetOtherToken();
  }

  // An identifier or punctuation at p_, if it stands there.
  [[gnu::always_inline]] bool TakeCommonToken() {
    tokenStart_ = p_;
    char c = *p_;
    CharClass cls = ClassOf(c);
    if (cls == CharClass::Letter) {
      tokenLine_ = line_;
      ScanIdentifier();
      return true;
    }
    if (cls == CharClass::Punctuation) {  // no line feed
      tokenLine_ = line_;
      token_ = kPunctuationToken[static_cast<unsigned char>(c)];
      MoveTo(p_ + 1);
      return true;
    }
    return false;
  }

  // p_ is on a character that starts no common token: the end of input, a
  // comment, "(", a digit or an illegal character.
  [[gnu::noinline]] void GetOtherToken() {
    for (;;) {
      char c = *p_;
      MoveTo(p_);
      tokenLine_ = line_;
      switch (c) {
        case '\0':  // also a NUL byte: the rest of the input is never read
          token_ = Token::EndOfFile;
          return;
        case '(':
          Advance();
          if (*p_ == '*') {
            SkipComment();
            SkipBlanks();
            if (TakeCommonToken()) return;
            continue;
          }
          token_ = Token::LParen;
          return;
        default: break;
      }
      if (c >= '0' && c <= '9') {
        token_ = Token::Digit;
        tokenText_ = Between(p_, p_ + 1);
        Advance();
        return;
      }
      IllegalCharacter(c);
    }
  }

  // p_ is on the character; the bytes after it are the file's up to end_.
  [[noreturn, gnu::cold, gnu::noinline]] void IllegalCharacter(char c) {
    context_.kind = EventFile::ErrorContext::Kind::IllegalCharacter;
    context_.bytes.assign(p_, std::min<std::size_t>(4, static_cast<std::size_t>(end_ - p_)));
    Err(Code::IllegalCharacter, "illegal character: 8_" + Octal(static_cast<unsigned char>(c)), 1);
  }

  // Where the events end, a token that is not the end of input.
  [[noreturn, gnu::cold, gnu::noinline]] void UnexpectedAfterEvents() {
    using Kind = EventFile::ErrorContext::Kind;
    if (token_ == Token::KwAlgData) {
      context_.kind = file_.algData ? Kind::SecondAlgData : Kind::AlgDataAfterEvents;
    } else if (token_ == Token::Identifier && file_.events.empty() && algDataEnd_ > 0 &&
               ReadsLikeDeclarations(tokenText_.data())) {
      context_.kind = Kind::DeclarationsAfterAlgData;
      context_.algDataEnd = algDataEnd_;
    }
    ParseErr(!file_.events.empty() || file_.algData
                 ? "OUTPUT, PROCEDURE, UPDATE, or FEEDBACK"
                 : "IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK");
  }

  // Whether the text from the name at p goes on as a declaration of fields
  // does: more names after commas, then a colon. Only blanks may stand
  // between them; the NULs after the bytes end the look.
  static bool ReadsLikeDeclarations(const char* p) {
    for (;;) {
      p = PastBlanks(IdCharsFrom(p));
      if (*p == ':') return true;
      if (*p != ',') return false;
      p = PastBlanks(p + 1);
      if (ClassOf(*p) != CharClass::Letter) return false;
    }
  }

  static const char* PastBlanks(const char* p) {
    while (ClassOf(*p) == CharClass::Blank) ++p;
    return p;
  }

  // Counted in a local, which the loop keeps in a register.
  void SkipBlanks() {
    const char* p = p_;
    // Most blanks between tokens are one space.
    if (*p == ' ' && ClassOf(p[1]) != CharClass::Blank) {
      p_ = p + 1;
      return;
    }
    std::int64_t line = line_;
    for (; ClassOf(*p) == CharClass::Blank; ++p) line += *p == '\n';
    line_ = line;
    p_ = p;
  }

  // Reading past the 256th character finds the 257th, which is too many.
  void ScanIdentifier() {
    const char* after = IdCharsFrom(p_ + 1);
    tokenText_ = Between(p_, after);
    if (tokenText_.size() > EventFile::kMaxIdentifier) IdentifierTooLong();
    MoveTo(after);
    token_ = KeywordOrIdentifier(tokenText_);
  }

  [[noreturn, gnu::cold, gnu::noinline]] void IdentifierTooLong() {
    context_.kind = EventFile::ErrorContext::Kind::IdentifierTooLong;
    context_.length = tokenText_.size();
    // Up to the character that is one too many, which is where reading one
    // character at a time finds the fault, however much of the file was read.
    Err(Code::IdentifierTooLong, "identifier too long", EventFile::kMaxIdentifier + 1);
  }

  static Token KeywordOrIdentifier(std::string_view text) {
    Token candidate = kKeywordByLetter[static_cast<unsigned char>(text[0])];
    if (candidate == Token::Identifier) return Token::Identifier;
    std::string_view keyword = TokenName(candidate);
    // Most names differ from the keyword in their size already.
    return text.size() == keyword.size() && ShortKey(text) == ShortKey(keyword) ? candidate
                                                                                : Token::Identifier;
  }

  // Entered on the "*" of "(*". The "*" of an opener never closes: "(*)" is open.
  void SkipComment() {
    Advance();
    for (std::int64_t depth = 1; depth > 0;) {
      const char* p = p_;
      while (*p != '*' && *p != '(' && *p != '\n' && *p != '\0') ++p;
      MoveTo(p);
      switch (*p) {
        case '*':
          Advance();
          if (*p_ == ')') {
            --depth;
            Advance();
          }
          break;
        case '(':
          Advance();
          if (*p_ == '*') {
            ++depth;
            Advance();
          }
          break;
        case '\n': Advance(); break;
        default: Err(Code::UnclosedComment, "EOF encountered in comment", 2);
      }
    }
  }

  void ParseImports() {
    while (token_ == Token::KwImport) {
      GetToken();
      while (token_ == Token::Identifier) {
        file_.imports.push_back({tokenText_, StoredLine()});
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
    std::uint32_t line = StoredLine();
    file_.algData = {GetSection(), line};
    GetToken();
  }

  // Raw text from the keyword up to and including the first blank line, or to
  // the end of input. Comments are not recognised here.
  std::string_view GetSection() {
    while (*p_ == ' ' || *p_ == '\t' || *p_ == '\r') Advance();
    if (*p_ == '\n') Advance();
    const char* start = p_;
    bool lineIsBlank = true;
    while (*p_ != '\0') {
      if (*p_ == '\n') {
        if (lineIsBlank) {
          algDataEnd_ = line_;
          return Between(start, p_ + 1);  // the line feed stays current
        }
        lineIsBlank = true;
      }
      lineIsBlank = lineIsBlank && ClassOf(*p_) == CharClass::Blank;
      Advance();
    }
    return Between(start, p_);
  }

  void ParseEvents() {
    for (;;) {
      std::optional<EventStyle> style = StyleDeclaredBy(token_);
      if (!style) return;
      EventFile::Event& event = file_.events.emplace_back();
      event.style = *style;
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
      event.name = Ref(tokenText_);
      event.line = StoredLine();
      event.firstArg = static_cast<std::uint32_t>(file_.args.size());
      bool fits = FitsReadAhead(tokenText_);
      GetToken();
      if (token_ == Token::LParen) {
        GetToken();
        fits = ParseArgs() && fits;
        GetToken();
      }
      event.fitsReadAhead = fits;
      event.argCount = static_cast<std::uint32_t>(file_.args.size() - event.firstArg);
      if (token_ != Token::Semicolon) ParseErr("';'");
      GetToken();
    }
  }

  // Leaves with the token ")" not yet consumed; returns whether the names,
  // types and print procedures all fit the read-ahead.
  bool ParseArgs() {
    bool fits = true;
    for (;;) {
      EventFile::ArgGroup group;
      if (token_ == Token::KwValue) {
        GetToken();
      } else if (token_ == Token::KwReadonly) {
        group.mode = ArgMode::Readonly;
        GetToken();
      } else if (token_ == Token::RParen) {
        return fits;
      }
      if (token_ != Token::Identifier) ParseErr("argument name");
      auto index = static_cast<std::uint32_t>(file_.groups.size());
      while (token_ == Token::Identifier) {
        file_.args.push_back({Ref(tokenText_), index, StoredLine()});
        fits = fits && FitsReadAhead(tokenText_);
        GetToken();
        if (token_ != Token::Comma) break;
        GetToken();
      }
      if (token_ != Token::Colon) ParseErr("':' type name");
      GetToken();
      if (token_ != Token::Identifier) ParseErr("type name");
      std::string_view type = tokenText_;
      group.type = Ref(type);
      GetToken();
      std::string_view printProc = ParsePrintProc(type);
      group.printProc = Ref(printProc);
      fits = fits && FitsReadAhead(type) && FitsReadAhead(printProc);
      file_.groups.push_back(group);
      if (token_ == Token::Semicolon) {
        GetToken();
      } else if (token_ == Token::RParen) {
        return fits;
      } else {
        ParseErr("';' or ')'");
      }
    }
  }

  std::string_view ParsePrintProc(std::string_view type) {
    if (token_ != Token::LBracket) {
      for (const DefaultPrintProc& entry : kDefaultPrintProcs) {
        if (entry.type == type) {
          auto d = static_cast<std::size_t>(&entry - kDefaultPrintProcs);
          return {end_ + kPadding + d * kSpelling, kDefaultSizes[d]};
        }
      }
      ParseErr("print procedure for type " + std::string(type));
    }
    GetToken();
    // Empty, it stands at the "]", so that it may be read ahead as well.
    std::string_view printProc = tokenText_.substr(0, 0);
    if (token_ == Token::Identifier) {
      printProc = tokenText_;
      GetToken();
    }
    if (token_ != Token::RBracket) ParseErr("closing ']'");
    GetToken();
    return printProc;
  }

  const char* p_;                     // the current character
  const char* begin_;                 // the first byte
  const char* end_;                   // the first NUL after the bytes
  const char* tokenStart_;            // the current token's first byte
  std::optional<std::string> fault_;  // the message of a read that failed at end_
  Token token_ = Token::EndOfFile;
  std::int64_t tokenLine_ = 0;
  std::int64_t line_ = 1;
  std::int64_t algDataEnd_ = 0;  // the blank line that ended the ALGDATA section
  std::string_view tokenText_;
  EventFile& file_;
  EventFile::ErrorContext context_;  // filled by an error that advice can be given on
};

// Room for every event, argument and group that the bytes can hold: each event
// ends with ";", each argument name is followed by "," or ":", and each group
// has one ":". Comments and the ALGDATA text only make the bounds larger, and
// the pages of room never used are never touched. So no list grows, which
// would hold its old copy and its new one at once.
void ReserveFor(std::string_view bytes, EventFile& file) {
  // Counted in blocks into byte-sized counts, which cannot overflow there, so
  // that the compiler can compare many bytes at once; a block is a multiple of
  // the 16 or 32 bytes that it compares, so that no byte of a whole block is
  // left to be compared on its own.
  constexpr std::size_t kBlock = 240;
  std::size_t semicolons = 0, commas = 0, colons = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    std::uint8_t blockSemicolons = 0, blockCommas = 0, blockColons = 0;
    for (char c : bytes.substr(at, kBlock)) {
      blockSemicolons += c == ';';
      blockCommas += c == ',';
      blockColons += c == ':';
    }
    semicolons += blockSemicolons;
    commas += blockCommas;
    colons += blockColons;
  }
  file.events.reserve(semicolons);
  file.args.reserve(commas + colons);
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

// The input: the file's bytes up to its end or its first NUL, and the message
// of a read that failed after them.
struct Input {
  ReadBytes bytes;
  std::optional<std::string> fault;
  bool endsAtNul = false;
};

// The most that one read asks for.
constexpr std::size_t kPiece = 64 * 1024;

// Read in pieces, each searched for a NUL as it comes, so that nothing after
// the first NUL is asked for: the rest of /dev/zero, or of a pipe whose writer
// stays open, would never end. Each piece is read straight into the bytes.
Input ReadInput(Reader& reader) {
  Input input;
  ReadBytes& bytes = input.bytes;
  // Room for the whole file, the NULs after it and the one character more
  // that the read that finds the end asks for, so that the bytes are never
  // moved; a wrong size only costs that.
  if (std::optional<std::size_t> size = reader.SizeHint();
      size && *size < bytes.max_size() - kAfter - 1) {
    bytes.reserve(*size + 1 + kAfter);
  }
  // The bytes are given their room's size when the room grows, and cut to
  // what was read at the end, so that each read costs only what it brings.
  std::size_t filled = 0;
  for (;;) {
    if (bytes.capacity() <= filled + kAfter) {
      bytes.reserve(std::max(2 * bytes.capacity(), filled + kPiece + kAfter));
    }
    bytes.resize(bytes.capacity() - kAfter);
    std::size_t got = 0;
    IoStatus status =
        reader.ReadPiece(bytes.data() + filled, std::min(kPiece, bytes.size() - filled), got);
    const char* piece = bytes.data() + filled;
    filled += got;
    if (status != IoStatus::Ok) {
      bytes.resize(filled);
      input.fault = ReadFault(status, reader);
      return input;
    }
    if (const void* nul = std::memchr(piece, '\0', got)) {
      bytes.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
      input.endsAtNul = true;
      return input;
    }
  }
}

// What the file holds after the NUL that ended its input, by its size.
std::optional<EventFile::IgnoredTail> TailAfterNul(std::string_view text, Reader& reader) {
  std::optional<std::size_t> size = reader.SizeHint();
  std::size_t read = text.size() + 1;
  if (!size || *size <= read) return std::nullopt;
  return EventFile::IgnoredTail{1 + std::count(text.begin(), text.end(), '\n'), *size - read};
}

}  // namespace

EventFile::TextRef EventFile::Keep(std::string_view text) {
  TextRef ref(bytes_.size(), text.size());
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.resize(bytes_.size() + kReadAhead, '\0');
  return ref;
}

bool IsEventKeyword(std::string_view word) {
  for (int t = static_cast<int>(Token::KwImport); t <= static_cast<int>(Token::KwReadonly); ++t) {
    if (StyleDeclaredBy(static_cast<Token>(t)) && TokenName(static_cast<Token>(t)) == word)
      return true;
  }
  return false;
}

std::optional<Diagnostic> EventFile::Parse(Reader& reader, EventFile& file, ErrorContext* context) {
  file = EventFile{};
  Input input = ReadInput(reader);
  std::size_t size = input.bytes.size();
  input.bytes.resize(size + kPadding, '\0');
  for (const DefaultPrintProc& d : kDefaultPrintProcs) {
    input.bytes.insert(input.bytes.end(), std::begin(d.printProc), std::end(d.printProc));
  }
  std::string_view text(input.bytes.data(), size);
  ReserveFor(text, file);
  try {
    Scanner(text, std::move(input.fault), file).ParseFile();
  } catch (Error& error) {
    file = EventFile{};
    if (context) *context = std::move(error.context);
    return std::move(error.diagnostic);
  }
  file.endedAtNul = input.endsAtNul;
  if (input.endsAtNul) file.ignoredTail = TailAfterNul(text, reader);
  file.bytes_ = std::move(input.bytes);
  file.size_ = size;
  return std::nullopt;
}

}  // namespace tessel
