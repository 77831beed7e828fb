// Random valid event files, built token by token together with the model each
// one stands for, and mutations of them that must fail at the right token.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "EventFile.h"
#include "FakeFileLayer.h"
#include "FileLayer.h"
#include "Generated.h"
#include "ModelCheck.h"
#include "Modula3Checker.h"
#include "Modula3Tokens.h"
#include "ShownDiagnostics.h"
#include "Template.h"
#include "TemplateBundle.h"
#include "TextEdits.h"
#include "WorkLists.h"

namespace tessel {
namespace {

constexpr unsigned kFiles = 300;
constexpr int kMutatedTokensPerFile = 3;

enum class Kind : std::uint8_t {
  Identifier,
  Digit,
  Import,
  AlgData,
  Output,
  Procedure,
  Update,
  Feedback,
  Value,
  Readonly,
  Comma,
  Semicolon,
  Colon,
  RParen,
  LParen,
  RBracket,
  LBracket,
  EndOfFile,
};

constexpr std::string_view kSpelling[] = {
    "",         "",  "IMPORT", "ALGDATA", "OUTPUT", "PROCEDURE", "UPDATE", "FEEDBACK", "VALUE",
    "READONLY", ",", ";",      ":",       ")",      "(",         "]",      "[",        "",
};

bool IsKeyword(Kind kind) {
  return kind >= Kind::Import && kind <= Kind::Readonly;
}

bool IsStyle(Kind kind) {
  return kind >= Kind::Output && kind <= Kind::Feedback;
}

// What a token is for, where a mutation rule needs to know.
enum class Role : std::uint8_t { Plain, ImportEnd, EventStyle, EventEnd, DefaultedType };

struct Token {
  Kind kind;
  std::string text;  // as written; ALGDATA carries the raw section after it as well
  Role role = Role::Plain;
};

Token Fixed(Kind kind, Role role = Role::Plain) {
  return {kind, std::string(kSpelling[static_cast<int>(kind)]), role};
}

// How a syntax error names the token it found.
std::string FoundText(const Token& token) {
  switch (token.kind) {
    case Kind::Identifier: return "<identifier> = \"" + token.text + "\"";
    case Kind::Digit: return "<digit> = \"" + token.text + "\"";
    case Kind::EndOfFile: return "<EOF>";
    default:
      std::string spelling(kSpelling[static_cast<int>(token.kind)]);
      return IsKeyword(token.kind) ? spelling : "'" + spelling + "'";
  }
}

const std::map<std::string, std::string, std::less<>>& DefaultPrintProcs() {
  static const std::map<std::string, std::string, std::less<>> procs = {
      {"INTEGER", "Fmt.Int"},        {"BOOLEAN", "ParloFmt.Bool"}, {"CARDINAL", "Fmt.Int"},
      {"REAL", "ParloFmt.Real"},     {"LONGREAL", "Fmt.LongReal"}, {"EXTENDED", "Fmt.Extended"},
      {"Text.T", "TextConv.Encode"}, {"TEXT", "TextConv.Encode"},
  };
  return procs;
}

bool HasDefault(std::string_view type) {
  return DefaultPrintProcs().count(type) > 0;
}

// ---------------------------------------------------------------------------
// The model a generated file stands for.

struct ArgModel {
  ArgMode mode;
  std::string name;
  std::string type;
  std::string printProc;
  int group;  // numbered through the whole file
  bool byDefault;
};

struct EventModel {
  EventStyle style = EventStyle::OutputEvent;
  char priority = '1';
  std::string name;
  std::vector<ArgModel> args;
};

struct Model {
  std::vector<std::string> imports;
  std::optional<std::string> algData;
  std::vector<EventModel> events;
};

// Tokens and the blanks and comments around them: gaps[i] comes before
// tokens[i], and the last gap ends the file.
struct Layout {
  std::vector<Token> tokens;
  std::vector<std::string> gaps;
};

struct GeneratedFile {
  Model model;
  Layout layout;
  std::set<std::string> features;
};

bool IsIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
}

struct Rendered {
  std::string text;
  std::vector<std::int64_t> lines;  // the line of each token; the last is that of the end of input
};

// Two words with nothing between them would read as one, so they get a blank.
Rendered Render(const Layout& layout) {
  Rendered rendered;
  std::int64_t line = 1;
  auto append = [&](std::string_view s) {
    rendered.text += s;
    line += std::count(s.begin(), s.end(), '\n');
  };
  for (std::size_t i = 0; i < layout.tokens.size(); ++i) {
    const std::string& gap = layout.gaps[i];
    const std::string& text = layout.tokens[i].text;
    bool touching = gap.empty() && !rendered.text.empty() && IsIdChar(rendered.text.back()) &&
                    IsIdChar(text.front());
    append(touching ? " " : gap);
    rendered.lines.push_back(line);
    append(text);
  }
  append(layout.gaps.back());
  rendered.lines.push_back(line);
  return rendered;
}

// ---------------------------------------------------------------------------
// The grammar as a table of states over token kinds, written apart from the
// reader's recursive descent so that each checks the other.

enum class State {
  Start,
  Events,
  ImportList,
  ImportName,
  ImportComma,
  Style,
  EventName,
  PrioOpen,
  PrioDigit,
  AfterName,
  GroupStart,
  AfterMode,
  ArgName,
  ArgComma,
  TypeName,
  AfterType,
  AfterDefaultedType,
  AfterGroup,
  ProcOpen,
  ProcName,
  AfterArgs,
};

std::optional<State> Next(State state, const Token& token) {
  Kind k = token.kind;
  switch (state) {
    case State::Start:
      if (k == Kind::Import) return State::ImportList;
      if (k == Kind::AlgData) return State::Events;
      [[fallthrough]];
    case State::Events:
      if (IsStyle(k)) return State::Style;
      break;
    case State::ImportList:
    case State::ImportComma:
      if (k == Kind::Identifier) return State::ImportName;
      if (k == Kind::Semicolon) return State::Start;
      break;
    case State::ImportName:
      if (k == Kind::Comma) return State::ImportComma;
      if (k == Kind::Semicolon) return State::Start;
      break;
    case State::Style:
      if (k == Kind::LBracket) return State::PrioOpen;
      [[fallthrough]];
    case State::EventName:
      if (k == Kind::Identifier) return State::AfterName;
      break;
    case State::PrioOpen:
      if (k == Kind::Digit) return State::PrioDigit;
      break;
    case State::PrioDigit:
      if (k == Kind::RBracket) return State::EventName;
      break;
    case State::AfterName:
      if (k == Kind::LParen) return State::GroupStart;
      if (k == Kind::Semicolon) return State::Events;
      break;
    case State::GroupStart:
      if (k == Kind::RParen) return State::AfterArgs;
      if (k == Kind::Value || k == Kind::Readonly) return State::AfterMode;
      [[fallthrough]];
    case State::AfterMode:
      if (k == Kind::Identifier) return State::ArgName;
      break;
    case State::ArgName:
      if (k == Kind::Comma) return State::ArgComma;
      if (k == Kind::Colon) return State::TypeName;
      break;
    case State::ArgComma:
      if (k == Kind::Identifier) return State::ArgName;
      if (k == Kind::Colon) return State::TypeName;
      break;
    case State::TypeName:
      if (k == Kind::Identifier) {
        return HasDefault(token.text) ? State::AfterDefaultedType : State::AfterType;
      }
      break;
    case State::AfterType:
      if (k == Kind::LBracket) return State::ProcOpen;
      break;
    case State::AfterDefaultedType:
      if (k == Kind::LBracket) return State::ProcOpen;
      [[fallthrough]];
    case State::AfterGroup:
      if (k == Kind::Semicolon) return State::GroupStart;
      if (k == Kind::RParen) return State::AfterArgs;
      break;
    case State::ProcOpen:
      if (k == Kind::Identifier) return State::ProcName;
      if (k == Kind::RBracket) return State::AfterGroup;
      break;
    case State::ProcName:
      if (k == Kind::RBracket) return State::AfterGroup;
      break;
    case State::AfterArgs:
      if (k == Kind::Semicolon) return State::Events;
      break;
  }
  return std::nullopt;
}

// The offending token: the first at which the tokens stop being the start of
// some valid file (tokens.size() stands for the end of input). Nothing when
// the tokens form a whole file. A reader with one token of look-ahead and no
// recovery must report exactly this token.
std::optional<std::size_t> FirstUnexpected(const std::vector<Token>& tokens) {
  State state = State::Start;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::optional<State> next = Next(state, tokens[i]);
    if (!next) return i;
    state = *next;
  }
  if (state == State::Start || state == State::Events) return std::nullopt;
  return tokens.size();
}

// ---------------------------------------------------------------------------
// The generator.

class Dice {
 public:
  explicit Dice(unsigned seed) : random_(seed) {}

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  const T& OneOf(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

  // Letters that spell no keyword, so no name needs checking.
  std::string Name() {
    static const char* const kTricky[] = {"output", "OUTPUTS", "Output", "procedure", "Value",
                                          "R2",     "a.b.c",   "x_",     "IMPORTS",   "Text.T"};
    if (Chance(10)) return OneOf(kTricky);
    static constexpr char kFirst[] = "abcxyzABCXYZ";
    static constexpr char kRest[] = "abzAZ09._";
    std::string name(1, kFirst[Below(sizeof kFirst - 1)]);
    for (int n = Below(8); n > 0; --n) name += kRest[Below(sizeof kRest - 1)];
    return name;
  }

 private:
  std::mt19937 random_;
};

// Names that trouble generated units: reserved words, and every identifier
// of the units that the templates generate for a small file, such as T,
// FromLay, alg, SwapArgs or stopAtSwap. The event file's own keywords are
// left out, since they cannot be names there.
const std::vector<std::string>& AwkwardNames() {
  static const std::vector<std::string> names = [] {
    std::set<std::string> found = {"BEGIN", "END", "TYPE", "VAR",  "LOCK", "OBJECT", "REF",
                                   "TEXT",  "NEW", "NIL",  "TRUE", "INC",  "ROOT",   "MUTEX"};
    const std::string sample =
        "IMPORT Rect;\nOUTPUT Swap (i, j: INTEGER);\nUPDATE Mark (n: INTEGER);\n"
        "FEEDBACK Pick (x: INTEGER);\n";
    for (const StoredTemplate& stored : BuiltinTemplates()) {
      std::string unit = GenerateBuiltin(stored.name, sample, "Sort", "F");
      for (const m3::Token& token : m3::Tokenize(unit).tokens) {
        if (token.kind == m3::TokenKind::Identifier) found.insert(token.text);
      }
    }
    for (std::string_view keyword : kSpelling) found.erase(std::string(keyword));
    return std::vector<std::string>(found.begin(), found.end());
  }();
  return names;
}

class Generator {
 public:
  // Awkward files take names also from AwkwardNames and from names met
  // before, and keep their ALGDATA to plain fields that clash with nothing.
  explicit Generator(unsigned seed, bool awkward = false) : dice_(seed), awkward_(awkward) {}

  GeneratedFile File() {
    Imports();
    int events = dice_.Below(7);
    if (dice_.Chance(60)) AlgData(events == 0);
    for (int i = 0; i < events; ++i) Event();
    file_.layout.gaps.push_back(rawTextToEnd_ ? "" : Gap());
    return std::move(file_);
  }

 private:
  void Note(const char* feature) { file_.features.insert(feature); }

  // Blanks and comments, possibly nothing.
  std::string Gap() {
    static const char* const kBlanks[] = {" ", "\t", "\n", "\r\n", "  \t", "\r"};
    std::string gap;
    for (int n = dice_.Chance(40) ? 0 : 1 + dice_.Below(3); n > 0; --n) {
      if (dice_.Chance(20)) {
        gap += Comment(0);
        continue;
      }
      std::string_view blank = dice_.OneOf(kBlanks);
      if (blank == "\t") Note("tab");
      if (blank == "\r\n") Note("CR LF");
      gap += blank;
    }
    return gap;
  }

  // No piece ends in "(" or "*" or starts with "*" or ")", so no closer or
  // opener forms where two pieces meet.
  std::string Comment(int depth) {
    static const char* const kPieces[] = {"note",      " ",   "\n",    "\r\n", "\t",
                                          "OUTPUT x;", "$%",  "a * b", "( c",  "d )",
                                          "\xe9\xff",  "[9]", "\"q\"", "(**)"};
    if (depth > 0) Note("nested comment");
    std::string comment = "(*";
    for (int n = dice_.Below(4); n > 0; --n) {
      comment += depth < 3 && dice_.Chance(15) ? Comment(depth + 1) : dice_.OneOf(kPieces);
    }
    return comment + "*)";
  }

  void Emit(Token token) {
    file_.layout.gaps.push_back(Gap());
    file_.layout.tokens.push_back(std::move(token));
  }

  void Imports() {
    for (int clauses = dice_.Below(4); clauses > 0; --clauses) {
      Emit(Fixed(Kind::Import));
      int names = dice_.Below(4);
      if (names == 0) Note("empty IMPORT");
      for (int i = 0; i < names; ++i) {
        if (i > 0) Emit(Fixed(Kind::Comma));
        std::string name = AwkwardOr(dice_.Name(), {});
        if (dice_.Chance(40)) name += "." + dice_.Name();
        if (name.find('.') != std::string::npos) Note("dotted name");
        file_.model.imports.push_back(name);
        Emit({Kind::Identifier, name});
      }
      if (names > 0 && dice_.Chance(30)) {
        Note("trailing comma in IMPORT");
        Emit(Fixed(Kind::Comma));
      }
      Emit(Fixed(Kind::Semicolon, Role::ImportEnd));
    }
  }

  // A line that the capture keeps and that does not end it: one non-blank
  // character at least. Comment brackets and "$" are plain text here.
  std::string RawLine(bool indented) {
    static const char* const kStarts[] = {"n", "(", "$", ";", "*", "\xff", "#", "{"};
    static const char* const kPieces[] = {"x: INTEGER;", " ",      "\t",        "(* open",
                                          "*)",          "$Fmt",   "OUTPUT E;", "\xe9",
                                          "\r",          "IMPORT", "#(_EVENT_)"};
    std::string line = indented ? dice_.OneOf({" ", "\t", "  \t"}) : "";
    line += dice_.OneOf(kStarts);
    for (int n = dice_.Below(5); n > 0; --n) line += dice_.OneOf(kPieces);
    return line + (dice_.Chance(20) ? "\r\n" : "\n");
  }

  std::string BlankLine() { return dice_.OneOf({"\n", "  \n", "\t\r\n", "\r\n", " \t \n"}); }

  // ALGDATA with its raw text. Without events after it the section may run to
  // the end of input, and then nothing may follow it, not even a blank.
  void AlgData(bool lastInFile) {
    if (awkward_) return PlainAlgData(lastInFile);
    std::string lead = dice_.OneOf({"", " ", "\t", " \r", " \t "});
    std::string kept;
    if (dice_.Chance(30)) {
      Note("ALGDATA text on the keyword's line");
      kept = RawLine(false);
      if (lead.empty() && IsIdChar(kept[0])) lead = " ";
    } else {
      lead += "\n";
    }
    for (int n = dice_.Below(4); n > 0; --n) kept += RawLine(dice_.Chance(40));
    if (lastInFile && dice_.Chance(50)) {
      Note("ALGDATA to the end of input");
      rawTextToEnd_ = true;
      if (!kept.empty() && dice_.Chance(50)) kept.pop_back();
      if (kept.empty() && dice_.Chance(50)) lead.clear();
    } else {
      kept += BlankLine();
    }
    if (kept.find_first_not_of(" \t\r\n") == std::string::npos) Note("empty ALGDATA");
    file_.model.algData = kept;
    Emit({Kind::AlgData, "ALGDATA" + lead + kept});
  }

  // Fields whose names no generated name can take ("q" starts none).
  void PlainAlgData(bool lastInFile) {
    std::string kept;
    for (int n = dice_.Below(3); n > 0; --n) kept += "  q" + std::to_string(n) + ": INTEGER;\n";
    if (lastInFile && dice_.Chance(50)) {
      rawTextToEnd_ = true;
    } else {
      kept += BlankLine();
    }
    file_.model.algData = kept;
    Emit({Kind::AlgData, "ALGDATA\n" + kept});
  }

  // In an awkward file, a troublesome name or one met before, now and then.
  std::string AwkwardOr(std::string name, const std::vector<std::string>& before) {
    if (!awkward_) return name;
    if (!before.empty() && dice_.Chance(5)) {
      return before[static_cast<std::size_t>(dice_.Below(static_cast<int>(before.size())))];
    }
    if (dice_.Chance(85)) return name;
    const std::vector<std::string>& awkward = AwkwardNames();
    return awkward[static_cast<std::size_t>(dice_.Below(static_cast<int>(awkward.size())))];
  }

  void Event() {
    static constexpr Kind kStyles[] = {Kind::Output, Kind::Procedure, Kind::Update, Kind::Feedback};
    Kind style = dice_.OneOf(kStyles);
    EventModel& event = file_.model.events.emplace_back();
    event.style = style == Kind::Update     ? EventStyle::UpdateEvent
                  : style == Kind::Feedback ? EventStyle::FeedbackEvent
                                            : EventStyle::OutputEvent;
    file_.features.insert(std::string(kSpelling[static_cast<int>(style)]));
    Emit(Fixed(style, Role::EventStyle));
    if (dice_.Chance(40)) {
      Note("priority");
      event.priority = static_cast<char>('0' + dice_.Below(10));
      Emit(Fixed(Kind::LBracket));
      Emit({Kind::Digit, std::string(1, event.priority)});
      Emit(Fixed(Kind::RBracket));
    }
    event.name = AwkwardOr(dice_.Name(), eventNames_);
    eventNames_.push_back(event.name);
    Emit({Kind::Identifier, event.name});
    int shape = dice_.Below(10);
    if (shape < 3) Note("no parentheses");
    if (shape >= 3) {
      Emit(Fixed(Kind::LParen));
      if (shape < 5) Note("empty parentheses");
      if (shape >= 5) Args(event);
      Emit(Fixed(Kind::RParen));
    }
    Emit(Fixed(Kind::Semicolon, Role::EventEnd));
  }

  void Args(EventModel& event) {
    for (int g = 1 + dice_.Below(4); g > 0; --g) {
      Group(event);
      if (g > 1) Emit(Fixed(Kind::Semicolon));
    }
    if (dice_.Chance(25)) {
      Note("trailing ';' in arguments");
      Emit(Fixed(Kind::Semicolon));
    }
  }

  void Group(EventModel& event) {
    ArgMode mode = ArgMode::Value;
    switch (dice_.Below(3)) {
      case 0: Note("no mode"); break;
      case 1:
        Note("VALUE");
        Emit(Fixed(Kind::Value));
        break;
      default:
        Note("READONLY");
        mode = ArgMode::Readonly;
        Emit(Fixed(Kind::Readonly));
    }
    static const char* const kTypes[] = {"INTEGER",  "BOOLEAN", "CARDINAL",   "REAL",    "LONGREAL",
                                         "EXTENDED", "Text.T",  "TEXT",       "Point.T", "T",
                                         "integer",  "Text",    "Sort.Data_2"};
    std::string type = dice_.OneOf(kTypes);
    bool byDefault = HasDefault(type) && dice_.Chance(50);
    std::string printProc;
    if (byDefault) {
      Note("default print procedure");
      printProc = DefaultPrintProcs().find(type)->second;
    } else if (dice_.Chance(50)) {
      Note("explicit print procedure");
      printProc = dice_.Name();
    } else {
      Note("empty print procedure");
    }
    int group = groups_++;
    int names = 1 + dice_.Below(3);
    for (int i = 0; i < names; ++i) {
      if (i > 0) Emit(Fixed(Kind::Comma));
      std::vector<std::string> before;
      for (const ArgModel& arg : event.args) before.push_back(arg.name);
      std::string name = AwkwardOr(dice_.Name(), before);
      event.args.push_back({mode, name, type, printProc, group, byDefault});
      Emit({Kind::Identifier, name});
    }
    if (dice_.Chance(25)) {
      Note("trailing comma in names");
      Emit(Fixed(Kind::Comma));
    }
    Emit(Fixed(Kind::Colon));
    Emit({Kind::Identifier, type, byDefault ? Role::DefaultedType : Role::Plain});
    if (byDefault) return;
    Emit(Fixed(Kind::LBracket));
    if (!printProc.empty()) Emit({Kind::Identifier, printProc});
    Emit(Fixed(Kind::RBracket));
  }

  Dice dice_;
  bool awkward_;
  GeneratedFile file_;
  int groups_ = 0;
  bool rawTextToEnd_ = false;
  std::vector<std::string> eventNames_;
};

// ---------------------------------------------------------------------------
// Comparing a parse with the model.

std::string Describe(const std::vector<std::string>& imports,
                     const std::optional<std::string>& algData) {
  std::string text = "IMPORT";
  for (const std::string& name : imports) text += " " + name;
  return text + (algData ? "\nALGDATA<" + *algData + ">" : "\nno ALGDATA");
}

std::string DescribeEvent(EventStyle style, char priority, std::string_view name) {
  return "\n" + std::string(StyleName(style)) + " [" + priority + "] " + std::string(name) + ":";
}

std::string DescribeArg(ArgMode mode, std::string_view name, std::string_view type,
                        std::size_t group, std::string_view printProc) {
  return std::string(mode == ArgMode::Readonly ? " READONLY " : " ") + std::string(name) + ": " +
         std::string(type) + "#" + std::to_string(group) + " [" + std::string(printProc) + "]";
}

// Group labels: the model's group numbers, and for a parse the group indexes.
// The two agree exactly when the reader makes one group per declaration group,
// numbered in file order.
std::string DescribeModel(const Model& model) {
  std::string text = Describe(model.imports, model.algData);
  for (const EventModel& event : model.events) {
    text += DescribeEvent(event.style, event.priority, event.name);
    for (const ArgModel& arg : event.args) {
      text += DescribeArg(arg.mode, arg.name, arg.type, static_cast<std::size_t>(arg.group),
                          arg.printProc);
    }
  }
  return text;
}

std::string DescribeParsed(const EventFile& file) {
  std::vector<std::string> imports;
  for (const EventFile::Import& import : file.imports) imports.emplace_back(import.name);
  std::optional<std::string> algData;
  if (file.algData) algData = std::string(file.algData->text);
  std::string text = Describe(imports, algData);
  for (const EventFile::Event& event : file.events) {
    text += DescribeEvent(event.style, event.priority, file.View(event.name));
    for (const EventFile::EventArg& arg : file.ArgsOf(event)) {
      if (arg.group >= file.groups.size()) return text + " <no such group>";
      const EventFile::ArgGroup& group = file.GroupOf(arg);
      text += DescribeArg(group.mode, file.View(arg.name), file.View(group.type), arg.group,
                          file.View(group.printProc));
    }
  }
  return text + "\n" + std::to_string(file.groups.size()) + " groups";
}

std::optional<std::string> Parse(const std::string& text, EventFile& file) {
  std::unique_ptr<Reader> reader = MemoryReader(text);
  return Shown(EventFile::Parse(*reader, file));
}

std::string Trace(unsigned seed, const std::string& text) {
  return "seed " + std::to_string(seed) + ", file " + testing::PrintToString(text);
}

TEST(EventFileProperty, ParsesToTheModelItWasBuiltFrom) {
  std::set<std::string> defaults;
  for (unsigned seed = 1; seed <= kFiles; ++seed) {
    GeneratedFile generated = Generator(seed).File();
    Rendered rendered = Render(generated.layout);
    SCOPED_TRACE(Trace(seed, rendered.text));
    ASSERT_EQ(FirstUnexpected(generated.layout.tokens), std::nullopt);
    EventFile file;
    ASSERT_EQ(Parse(rendered.text, file), std::nullopt);
    std::size_t groups = 0;
    for (const EventModel& event : generated.model.events) {
      for (const ArgModel& arg : event.args) {
        groups = static_cast<std::size_t>(arg.group) + 1;
        if (arg.byDefault) defaults.insert(arg.printProc);
      }
    }
    ASSERT_EQ(DescribeParsed(file),
              DescribeModel(generated.model) + "\n" + std::to_string(groups) + " groups");
  }
  // Six distinct texts for the eight types: every default was met.
  EXPECT_EQ(defaults.size(), 6u);
}

TEST(EventFileProperty, GeneratorCoversEveryProduction) {
  std::set<std::string> seen;
  for (unsigned seed = 1; seed <= kFiles; ++seed) {
    std::set<std::string> features = Generator(seed).File().features;
    seen.insert(features.begin(), features.end());
  }
  const std::set<std::string> all = {
      "ALGDATA text on the keyword's line",
      "ALGDATA to the end of input",
      "CR LF",
      "FEEDBACK",
      "OUTPUT",
      "PROCEDURE",
      "READONLY",
      "UPDATE",
      "VALUE",
      "default print procedure",
      "dotted name",
      "empty ALGDATA",
      "empty IMPORT",
      "empty parentheses",
      "empty print procedure",
      "explicit print procedure",
      "nested comment",
      "no mode",
      "no parentheses",
      "priority",
      "tab",
      "trailing ';' in arguments",
      "trailing comma in IMPORT",
      "trailing comma in names",
  };
  EXPECT_EQ(seen, all);
}

// ---------------------------------------------------------------------------
// Mutations. ALGDATA is never moved, dropped or brought in: its raw text would
// swallow the tokens after it. Every other token may be.

Layout Dropped(const Layout& layout, std::size_t i) {
  Layout mutated = layout;
  mutated.tokens.erase(mutated.tokens.begin() + static_cast<std::ptrdiff_t>(i));
  mutated.gaps[i] += mutated.gaps[i + 1];
  mutated.gaps.erase(mutated.gaps.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  return mutated;
}

Layout Swapped(const Layout& layout, std::size_t i) {
  Layout mutated = layout;
  std::swap(mutated.tokens[i], mutated.tokens[i + 1]);
  return mutated;
}

Layout Replaced(const Layout& layout, std::size_t i, Token token) {
  Layout mutated = layout;
  mutated.tokens[i] = std::move(token);
  return mutated;
}

constexpr Kind kReplacements[] = {
    Kind::Identifier, Kind::Digit,  Kind::Import,   Kind::Output,   Kind::Procedure, Kind::Update,
    Kind::Feedback,   Kind::Value,  Kind::Readonly, Kind::Comma,    Kind::Semicolon, Kind::Colon,
    Kind::RParen,     Kind::LParen, Kind::RBracket, Kind::LBracket,
};

Token Replacement(Kind kind, Dice& dice) {
  if (kind == Kind::Digit) return {kind, std::string(1, static_cast<char>('0' + dice.Below(10)))};
  if (kind != Kind::Identifier) return Fixed(kind);
  if (dice.Chance(50)) return {kind, dice.OneOf({"INTEGER", "TEXT", "Point"})};
  return {kind, dice.Name()};
}

// Every mutation at token i: its drop, its swap with the next token and its
// replacement by a token of each kind. ALGDATA stays where it is.
template <typename Visit>
void ForEachMutationAt(const Layout& layout, std::size_t i, Dice& dice, Visit visit) {
  const std::vector<Token>& tokens = layout.tokens;
  if (tokens[i].kind == Kind::AlgData) return;
  visit(Dropped(layout, i));
  if (i + 1 < tokens.size() && tokens[i + 1].kind != Kind::AlgData) visit(Swapped(layout, i));
  for (Kind kind : kReplacements) visit(Replaced(layout, i, Replacement(kind, dice)));
}

const Token kEndOfFile = Fixed(Kind::EndOfFile);

const Token& TokenAt(const Layout& layout, std::size_t i) {
  return i < layout.tokens.size() ? layout.tokens[i] : kEndOfFile;
}

// A mutated file either parses, with one event per style keyword, or fails on
// the line of the offending token and names that token. Empty when it does;
// otherwise what went wrong, with the file.
std::string Disagreement(const Layout& mutated) {
  Rendered rendered = Render(mutated);
  EventFile file;
  std::optional<std::string> message = Parse(rendered.text, file);
  std::optional<std::size_t> offending = FirstUnexpected(mutated.tokens);
  std::string expected;
  bool agrees;
  if (offending) {
    std::string start =
        "line " + std::to_string(rendered.lines[*offending]) + ": syntax error, expected ";
    std::string end = ", but found " + FoundText(TokenAt(mutated, *offending));
    expected = start + "..." + end;
    agrees = message && message->starts_with(start) && message->ends_with(end);
  } else {
    auto events = std::count_if(mutated.tokens.begin(), mutated.tokens.end(),
                                [](const Token& t) { return IsStyle(t.kind); });
    expected = std::to_string(events) + " events";
    agrees = !message && static_cast<std::ptrdiff_t>(file.events.size()) == events;
  }
  if (agrees) return "";
  return "expected " + expected + ", got " +
         message.value_or(std::to_string(file.events.size()) + " events") + ", file " +
         testing::PrintToString(rendered.text);
}

TEST(EventFileProperty, MutationsFailAtTheOffendingToken) {
  for (unsigned seed = 1; seed <= kFiles; ++seed) {
    Layout layout = Generator(seed).File().layout;
    if (layout.tokens.empty()) continue;
    SCOPED_TRACE("seed " + std::to_string(seed));
    Dice dice(seed + 1000000);
    for (int n = 0; n < kMutatedTokensPerFile; ++n) {
      std::size_t i = static_cast<std::size_t>(dice.Below(static_cast<int>(layout.tokens.size())));
      ForEachMutationAt(layout, i, dice,
                        [](const Layout& mutated) { EXPECT_EQ(Disagreement(mutated), ""); });
    }
  }
}

// Mutations whose message is known in full, without the table of states.
TEST(EventFileProperty, MutationsWithKnownMessages) {
  const std::string anyStart = "IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK";
  const std::string eventStart = "OUTPUT, PROCEDURE, UPDATE, or FEEDBACK";
  for (unsigned seed = 1; seed <= kFiles; ++seed) {
    GeneratedFile generated = Generator(seed).File();
    const Layout& layout = generated.layout;
    bool afterEventsOrAlgData = generated.model.algData.has_value();
    for (std::size_t i = 0; i < layout.tokens.size(); ++i) {
      std::optional<Layout> mutated;
      std::size_t at = i;  // where the offending token stands after the mutation
      std::string expected;
      switch (layout.tokens[i].role) {
        case Role::ImportEnd:  // the next clause, section, event or the end is found
          mutated = Dropped(layout, i);
          expected = "',' or ';' in IMPORT list";
          break;
        case Role::EventEnd:
          mutated = Dropped(layout, i);
          expected = "';'";
          break;
        case Role::EventStyle:  // the events end where a keyword is missing
          mutated = Swapped(layout, i);
          expected = afterEventsOrAlgData ? eventStart : anyStart;
          afterEventsOrAlgData = true;
          break;
        case Role::DefaultedType:  // reported at the token after the type
          mutated = Replaced(layout, i, {Kind::Identifier, "Point"});
          at = i + 1;
          expected = "print procedure for type Point";
          break;
        case Role::Plain: continue;
      }
      Rendered rendered = Render(*mutated);
      EventFile file;
      EXPECT_EQ(Parse(rendered.text, file).value_or("<parsed>"),
                "line " + std::to_string(rendered.lines[at]) + ": syntax error, expected " +
                    expected + ", but found " + FoundText(TokenAt(*mutated, at)))
          << Trace(seed, rendered.text);
    }
  }
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// ---------------------------------------------------------------------------
// The event-file check against the Modula-3 checker: over awkward files, tessel
// warns exactly when some unit of the work list fails the checker, and every
// warning names an event, argument or import of the line it gives.

constexpr unsigned kCheckedFiles = 200;

struct CheckedList {
  const char* label;
  std::vector<std::pair<std::string, std::string>> units;  // template, output suffix
  std::optional<std::string> view;
};

std::vector<CheckedList> CheckedLists() {
  CheckedList standard{"default", {}, std::nullopt};
  for (const std::string& name : kDefaultTemplates) standard.units.emplace_back(name, name);
  CheckedList threeD{"-3D", standard.units, std::nullopt};
  for (auto& [name, suffix] : threeD.units) {
    if (name.starts_with("IE.")) name = "IE3D" + name.substr(2);
  }
  threeD.units.emplace_back("ViewClass3D.i3", "3DViewClass.i3");
  threeD.units.emplace_back("ViewClass3D.m3", "3DViewClass.m3");
  auto view = [](const char* label, const std::string& unit) {
    return CheckedList{
        label, {{unit + ".i3", "F" + unit + ".i3"}, {unit + ".m3", "F" + unit + ".m3"}}, "F"};
  };
  return {standard, threeD, view("-Parlo F", "ParloView"), view("-Parlo3D F", "Parlo3DView"),
          view("-Lineo F", "LineoView")};
}

// The first unit that fails the checker, with its fault; empty when none does.
// A module is checked with the interface of the same name.
std::string FirstFault(const std::string& text, const CheckedList& list) {
  std::map<std::string, std::string> generated;
  for (const auto& [name, suffix] : list.units) {
    generated[suffix] = GenerateBuiltin(name, text, "Sort", list.view);
  }
  for (const auto& [name, suffix] : list.units) {
    if (!suffix.ends_with(".i3") && !suffix.ends_with(".m3")) continue;
    std::string interface;
    if (suffix.ends_with(".m3")) interface = generated[suffix.substr(0, suffix.size() - 3) + ".i3"];
    if (std::optional<UnitFault> fault = m3::CheckModula3(generated[suffix], interface)) {
      return "Sort" + suffix + ": " + Shown(*fault);
    }
  }
  return "";
}

// Whether the warning names, quoted or after "of ", a name of its line.
bool NamesItsCulprit(const EventFile& file, const Diagnostic& warning) {
  auto named = [&warning](std::string_view name) {
    std::string n(name);
    return warning.message.find("\"" + n + "\"") != std::string::npos ||
           warning.message.find("of " + n + " ") != std::string::npos ||
           warning.message.find("IMPORT " + n + " ") != std::string::npos;
  };
  for (const EventFile::Import& import : file.imports) {
    if (import.line == warning.range.start.line && named(import.name)) return true;
  }
  for (const EventFile::Event& event : file.events) {
    if (event.line == warning.range.start.line && named(file.View(event.name))) return true;
    for (const EventFile::EventArg& arg : file.ArgsOf(event)) {
      if (arg.line == warning.range.start.line && named(file.View(arg.name))) return true;
    }
  }
  return file.algData && file.algData->line == warning.range.start.line;
}

TEST(EventFileCheckProperty, WarnsExactlyWhenAUnitFailsTheModula3Checker) {
  std::vector<CheckedList> lists = CheckedLists();
  std::map<std::string, int> outcomes;
  for (unsigned seed = 1; seed <= kCheckedFiles; ++seed) {
    GeneratedFile generated = Generator(seed, true).File();
    std::string text = Render(generated.layout).text;
    EventFile file;
    ASSERT_EQ(Parse(text, file), std::nullopt) << Trace(seed, text);
    for (const CheckedList& list : lists) {
      std::vector<UnitTemplate> units;
      for (const auto& [name, suffix] : list.units) {
        units.push_back({"Sort" + suffix, *TemplateBundle::Get().LookUp(name), name});
      }
      std::vector<Diagnostic> warnings = CheckModel(file, "Sort", list.view, units);
      std::string fault = FirstFault(text, list);
      ++outcomes[fault.empty() ? "clean" : "faulty"];
      std::string said;
      for (const Diagnostic& w : warnings)
        said += "\n  line " + std::to_string(w.range.start.line) + ": " + w.message;
      EXPECT_EQ(warnings.empty(), fault.empty()) << list.label << ", " << Trace(seed, text)
                                                 << "\nchecker: " << fault << "\nwarnings:" << said;
      for (const Diagnostic& w : warnings) {
        EXPECT_TRUE(NamesItsCulprit(file, w)) << list.label << ", " << Trace(seed, text) << "\n"
                                              << w.message;
      }
    }
  }
  // Both outcomes are common enough to mean something.
  EXPECT_GT(outcomes["clean"], 80);
  EXPECT_GT(outcomes["faulty"], 80);
}

std::vector<UnitTemplate> UnitsOf(const CheckedList& list) {
  std::vector<UnitTemplate> units;
  for (const auto& [name, suffix] : list.units) {
    units.push_back({"Sort" + suffix, *TemplateBundle::Get().LookUp(name), name});
  }
  return units;
}

std::size_t OffsetIn(std::string_view text, Position at) {
  std::size_t offset = 0;
  for (std::int64_t line = 1; line < at.line; ++line) offset = text.find('\n', offset) + 1;
  return offset + static_cast<std::size_t>(at.column) - 1;
}

Position PositionIn(std::string_view text, std::size_t offset) {
  std::string_view before = text.substr(0, offset);
  std::size_t feed = before.rfind('\n');
  std::size_t lineStart = feed == std::string_view::npos ? 0 : feed + 1;
  return {1 + std::count(before.begin(), before.end(), '\n'),
          static_cast<std::int64_t>(offset - lineStart) + 1};
}

// The edits of the warnings' fixes in offsets, each fix once.
using Edits = std::set<std::tuple<std::size_t, std::size_t, std::string>>;

Edits EditsOf(std::string_view text, const std::vector<Diagnostic>& warnings) {
  Edits edits;
  for (const Diagnostic& w : warnings) {
    for (const Fix& fix : w.fixes) {
      for (const TextEdit& edit : fix.edits) {
        edits.emplace(OffsetIn(text, edit.range.start), OffsetIn(text, edit.range.end), edit.text);
      }
    }
  }
  return edits;
}

// Where the edits before it move a byte.
std::size_t Moved(std::size_t offset, const Edits& edits) {
  std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(offset);
  for (const auto& [start, end, inserted] : edits) {
    if (end <= offset) {
      moved +=
          static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(end - start);
    }
  }
  return static_cast<std::size_t>(moved);
}

// Empty when every byte of text outside the edits stands in fixed where the
// edits before it moved it, and nothing else is there; otherwise the first
// byte that does not.
std::string MovedBytes(std::string_view text, std::string_view fixed, const Edits& edits) {
  auto outside = [&](std::size_t i) {
    return std::none_of(edits.begin(), edits.end(), [i](const auto& edit) {
      return std::get<0>(edit) <= i && i < std::get<1>(edit);
    });
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!outside(i)) continue;
    std::size_t there = Moved(i, edits);
    if (there >= fixed.size() || fixed[there] != text[i]) return "byte " + std::to_string(i);
  }
  std::size_t replaced = 0, inserted = 0;
  for (const auto& [start, end, insert] : edits) {
    inserted += insert.size();
    replaced += end - start;
  }
  if (text.size() - replaced + inserted != fixed.size()) return "the length";
  return "";
}

// A warning as its code and its place: the line, and the column where it
// has one. The edits before a place move it, so that a warning that stays
// through the fixes, its names renamed or not, keeps its key once moved.
using Key = std::tuple<Code, std::int64_t, std::int64_t>;

Key KeyOf(const Diagnostic& w) {
  return {w.code, w.range.start.line, w.range.start.column};
}

Key KeyAfter(const Diagnostic& w, std::string_view text, std::string_view fixed,
             const Edits& edits) {
  Position at = w.range.start;
  if (at.line <= 0) return KeyOf(w);
  bool wholeLine = at.column == 0;
  Position now =
      PositionIn(fixed, Moved(OffsetIn(text, {at.line, wholeLine ? 1 : at.column}), edits));
  return {w.code, now.line, wholeLine ? 0 : now.column};
}

// What --fix does, over the same awkward files: once the fixes of the
// warnings are made, the file still parses, every warning that had a fix is
// gone, no other warning appears, and the bytes outside the edits stay.
TEST(EventFileCheckProperty, FixesRemoveTheirWarningsAndBringNoNewOnes) {
  std::vector<CheckedList> lists = CheckedLists();
  std::map<std::string, int> fixed;  // how many warnings of each code had their fix made
  for (unsigned seed = 1; seed <= kCheckedFiles; ++seed) {
    std::string text = Render(Generator(seed, true).File().layout).text;
    EventFile file;
    ASSERT_EQ(Parse(text, file), std::nullopt) << Trace(seed, text);
    for (const CheckedList& list : lists) {
      std::vector<UnitTemplate> units = UnitsOf(list);
      std::vector<Diagnostic> before = CheckModel(file, "Sort", list.view, units);
      FixedText made = ApplyFixes(text, before);
      if (made.fixes == 0) continue;
      SCOPED_TRACE(std::string(list.label) + ", " + Trace(seed, text) + "\nfixed " +
                   testing::PrintToString(made.text));
      ASSERT_EQ(made.overlap, std::nullopt);
      Edits edits = EditsOf(text, before);
      EXPECT_EQ(MovedBytes(text, made.text, edits), "");
      EventFile again;
      ASSERT_EQ(Parse(made.text, again), std::nullopt);
      std::multiset<Key> staying, after;
      for (const Diagnostic& w : CheckModel(again, "Sort", list.view, units))
        after.insert(KeyOf(w));
      for (const Diagnostic& w : before) {
        if (w.fixes.empty()) staying.insert(KeyAfter(w, text, made.text, edits));
      }
      for (const Diagnostic& w : before) {
        if (w.fixes.empty()) continue;
        ++fixed[std::string(NameOf(w.code))];
        Key key = KeyAfter(w, text, made.text, edits);
        EXPECT_LE(after.count(key), staying.count(key)) << "still there: " << w.message;
      }
      for (const Key& key : after) {
        EXPECT_LE(after.count(key), staying.count(key))
            << "new: " << NameOf(std::get<0>(key)) << " at line " << std::get<1>(key) << ", column "
            << std::get<2>(key);
      }
    }
  }
  // Every kind of fix is made often enough to mean something.
  for (const char* code : {"dotted-import", "missing-import", "reserved-word", "predeclared-name",
                           "not-an-identifier"}) {
    EXPECT_GT(fixed[code], 10) << code;
  }
}

}  // namespace
}  // namespace tessel
