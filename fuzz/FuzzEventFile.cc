// EventFile::Parse on arbitrary bytes. A parse either fills a record that keeps
// the invariants the expander relies on, or returns one "line N: ..." message;
// it gives the same result however the reader hands out the bytes; and a read
// fault changes the result only when the parse reaches the faulty byte. The
// hint after an error is one line, given exactly where the error knows advice.
// Over a file that parses, each built-in template expands the same compiled
// and interpreted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "CompiledTemplate.h"
#include "EventFile.h"
#include "EventFileAdvice.h"
#include "FuzzSupport.h"
#include "Template.h"
#include "TemplateBundle.h"

namespace tessel::fuzz {
namespace {

// IsName takes a name of 256 characters and refuses one of 257. The limit has to agree with the
// parser's, or a record that the parser accepts would fail here.
constexpr std::size_t kMaxIdentifier = 256;

// Matched whole and with case, so "IMPORT" is no name while "Import" and "IMPORTS" are.
// IsFoundText lists the same words as tokens of their own; a new keyword belongs in both places.
constexpr std::string_view kKeywords[] = {"IMPORT", "ALGDATA",  "OUTPUT", "PROCEDURE",
                                          "UPDATE", "FEEDBACK", "VALUE",  "READONLY"};

// Plain ASCII ranges give the same answer in every locale and take a negative char, which
// std::isalpha does not. Bytes from 0x80 up are therefore no letters.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsIdChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '.' || c == '_';
}
// Form feed and vertical tab are not blanks here, so IsIllegalCharacter lets the parser report
// them as illegal characters.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An identifier token that is no keyword: what the grammar accepts as a name.
bool IsName(std::string_view text) {
  // The empty test has to come before text[0]. The first character must be a letter, while later
  // ones may also be digits, dots or underscores: "A.b_1" passes, "1A" and "_a" do not.
  if (text.empty() || text.size() > kMaxIdentifier || !IsLetter(text[0])) return false;
  if (!std::all_of(text.begin(), text.end(), IsIdChar)) return false;
  return std::find(std::begin(kKeywords), std::end(kKeywords), text) == std::end(kKeywords);
}

void RequireName(std::string_view text, std::string_view what) {
  if (!IsName(text)) Fail(std::string(what) + " is not an identifier", Excerpt(text));
}

// The section ends at its first line of blanks only, that line included, or at
// the end of input, where a NUL also counts as the end.
void CheckAlgData(std::string_view text) {
  // A NUL ends the input for the parser, so one inside the section would mean that it read past
  // the end.
  Require(text.find('\0') == std::string_view::npos, "ALGDATA text holds no NUL",
          [&] { return Excerpt(text); });
  // In "a\n\n" the second line is blank and its line feed is the last byte, so the text passes; in
  // "a\n\nb\n" the blank line ends at 3 of 5 bytes and the check fails. A last line without a line
  // feed is not examined, as the end of input may cut the section there.
  std::size_t lineStart = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
       lineStart = lf + 1, lf = text.find('\n', lineStart)) {
    std::string_view line = text.substr(lineStart, lf - lineStart);
    bool blankOnly = line.find_first_not_of(" \t\r") == std::string_view::npos;
    if (blankOnly && lf + 1 != text.size()) {
      Fail("ALGDATA text goes on after its first blank line", Excerpt(text));
    }
  }
}

// The events' arguments follow one another in the flat list, and the groups
// do too: an argument's group is its predecessor's (in the same event) or the
// next one, so a group is one run of neighbours and no group comes back.
void CheckArgs(const EventFile& file) {
  // Running count of the arguments claimed so far, which is also where the next event's arguments
  // must begin. An event without arguments leaves it as it is, but its firstArg must still equal
  // it.
  std::size_t nextArg = 0;
  std::optional<std::uint32_t> lastGroup;
  for (std::size_t e = 0; e < file.events.size(); ++e) {
    const EventFile::Event& event = file.events[e];
    Require(event.firstArg == nextArg, "an event's arguments follow the previous event's",
            [&] { return "event " + std::to_string(e); });
    nextArg += event.argCount;
    // This comes before ArgsOf, so that a count that runs past the list is reported before the
    // span is used.
    Require(nextArg <= file.args.size(), "an event's arguments lie in the list");
    std::span<const EventFile::EventArg> args = file.ArgsOf(event);
    for (std::size_t i = 0; i < args.size(); ++i) {
      const EventFile::EventArg& a = args[i];
      RequireName(file.View(a.name), "an argument name");
      Require(a.line >= event.line && (i == 0 || a.line >= args[i - 1].line),
              "arguments stand on the event's line or below, in order");
      // The i > 0 test keeps a group from crossing into the next event. If event 0 has groups 0,
      // 0, 1, the first argument of event 1 must have group 2; a 1 there fails. Before the first
      // argument lastGroup is empty, and the only number accepted is 0.
      bool sameGroup = i > 0 && lastGroup == a.group;
      Require(sameGroup || a.group == (lastGroup ? *lastGroup + 1 : 0),
              "each group is one run of one event's arguments, in order",
              [&] { return "event " + std::to_string(e) + " argument " + std::to_string(i); });
      lastGroup = a.group;
    }
  }
  // The loop proves that the events' ranges are contiguous from 0; this and the next check rule
  // out leftovers behind them. With a last group of 1, for instance, there must be exactly two
  // groups.
  Require(nextArg == file.args.size(), "every argument belongs to an event");
  Require(file.groups.size() == (lastGroup ? *lastGroup + 1 : 0), "every group has arguments");
  for (const EventFile::ArgGroup& group : file.groups) {
    RequireName(file.View(group.type), "a type name");
    // An empty print procedure is allowed, whereas an empty type name fails.
    if (!file.View(group.printProc).empty())
      RequireName(file.View(group.printProc), "a print procedure");
    Require(group.mode == ArgMode::Value || group.mode == ArgMode::Readonly, "a known ArgMode");
  }
}

// The compiled templates copy an event's names with one move of fixed size
// exactly when the reader found that all of them fit the read-ahead.
void CheckFitsReadAhead(const EventFile& file, const EventFile::Event& event) {
  // A name of exactly kReadAhead bytes still fits.
  auto fits = [](std::string_view name) { return name.size() <= EventFile::kReadAhead; };
  bool all = fits(file.View(event.name));
  for (const EventFile::EventArg& a : file.ArgsOf(event)) {
    const EventFile::ArgGroup& g = file.GroupOf(a);
    // One long name anywhere makes the whole event unfit, and an empty print procedure counts as
    // fitting. An event without arguments is judged by its own name alone.
    all = all && fits(file.View(a.name)) && fits(file.View(g.type)) && fits(file.View(g.printProc));
  }
  // Tested for equality, so a cleared flag on names that all fit fails just as a set flag on a
  // name that is too long.
  Require(event.fitsReadAhead == all, "an event fits the read-ahead when all its names do",
          [&] { return std::string(file.View(event.name)); });
}

// ParseWith runs this on every record from a successful parse, whatever reader supplied the bytes,
// so records from the one-byte and faulty readers are held to the same rules as the first.
void CheckModel(const EventFile& file) {
  for (const EventFile::Import& import : file.imports) RequireName(import.name, "an import");
  if (file.algData) CheckAlgData(file.algData->text);
  for (const EventFile::Event& event : file.events) {
    CheckFitsReadAhead(file, event);
    Require(IsDigit(event.priority), "a priority is one digit",
            [&] { return std::string(1, event.priority); });
    RequireName(file.View(event.name), "an event name");
    Require(event.style == EventStyle::OutputEvent || event.style == EventStyle::UpdateEvent ||
                event.style == EventStyle::FeedbackEvent,
            "a known EventStyle");
  }
  CheckArgs(file);
}

// What one expansion leaves behind, kept together so that the compiled and the interpreted run can
// be compared part by part.
struct Expanded {
  Template::Result result;
  std::vector<std::string> pieces;
  Template::Fault fault;
};

// Each built-in template, compiled and interpreted, ends alike, writes the
// same pieces and finds the same fault: with and without a view name, and
// with a write that fails.
void CheckCompiledAsInterpreted(const EventFile& file, std::uint64_t hash) {
  struct Case {
    std::optional<std::string_view> viewName;
    std::optional<std::size_t> failAt;
  };
  // The failing write is number 0, 1 or 2. It comes from the input's hash rather than from a
  // random source, so the same input always replays the same case.
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {"FuzzView", std::nullopt}, {"FuzzView", hash % 3}};
  // Bit 32 of the hash picks the kind of failure, apart from the remainder that picks the write.
  IoStatus failure = (hash >> 32) % 2 == 0 ? IoStatus::Interrupted : IoStatus::Failed;
  for (const StoredTemplate& stored : BuiltinTemplates()) {
    // Must be known to exist before the loop below dereferences it.
    const Template::CompiledTemplate* compiled = TemplateBundle::Get().CompiledOf(stored.name);
    Require(compiled != nullptr, "every built-in template is compiled",
            [&] { return std::string(stored.name); });
    for (const Case& c : cases) {
      Expanded both[2];
      // Each run gets a writer of its own with the same failure, so neither sees the other's
      // output.
      RecordingWriter compiledOut(c.failAt, failure), interpretedOut(c.failAt, failure);
      both[0].result = Template::Generate(file, "Fuzz", c.viewName, *compiled, stored.content,
                                          compiledOut, &both[0].fault);
      both[1].result = Template::Generate(file, "Fuzz", c.viewName, {stored.content, stored.steps},
                                          interpretedOut, &both[1].fault);
      both[0].pieces = compiledOut.pieces();
      both[1].pieces = interpretedOut.pieces();
      // Builds the label only when a check fails, for example "NAME with a view name, write 2
      // fails: ".
      auto which = [&] {
        return std::string(stored.name) + (c.viewName ? " with a view name" : "") +
               (c.failAt ? ", write " + std::to_string(*c.failAt) + " fails" : "") + ": ";
      };
      Require(both[0].result == both[1].result, "compiled and interpreted end alike", [&] {
        return which() + std::to_string(static_cast<int>(both[0].result)) + " versus " +
               std::to_string(static_cast<int>(both[1].result));
      });
      // Compares the list of writes, not the joined text: "ab" then "c" differs from "a" then
      // "bc". With a write that fails this also shows that both runs stopped after the same
      // output.
      Require(both[0].pieces == both[1].pieces, "compiled and interpreted write the same", [&] {
        return which() + Excerpt(Joined(both[0].pieces)) + "\nversus\n" +
               Excerpt(Joined(both[1].pieces));
      });
      Require(
          both[0].fault.line == both[1].fault.line && both[0].fault.reason == both[1].fault.reason,
          "compiled and interpreted find the same fault",
          [&] { return which() + both[0].fault.reason + " versus " + both[1].fault.reason; });
    }
  }
}

// Covers each member that ParseWith fills with stale data. A new member of the record should be
// added in both places, or a failed parse that leaves it filled goes unnoticed.
bool IsEmpty(const EventFile& file) {
  return file.imports.empty() && !file.algData && file.events.empty() && file.args.empty() &&
         file.groups.empty() && !file.ignoredTail;
}

// RequireSameResult and CheckFaultyRead compare records through this text, so a member takes part
// in those comparisons only if it is written here.
std::string Dump(const EventFile& file) {
  std::string text;
  for (const EventFile::Import& import : file.imports) {
    text += "import " + std::string(import.name) + " @" + std::to_string(import.line) + "\n";
  }
  text += file.algData ? "algdata @" + std::to_string(file.algData->line) + " " +
                             Excerpt(file.algData->text, 0, std::string::npos)
                       : "no algdata";
  for (const EventFile::Event& e : file.events) {
    text += "\nevent " + std::string(StyleName(e.style)) + " [" + e.priority + "] " +
            std::string(file.View(e.name)) + " @" + std::to_string(e.line);
    for (const EventFile::EventArg& a : file.ArgsOf(e)) {
      const EventFile::ArgGroup& g = file.GroupOf(a);
      // The group number sets apart arguments that share one type from arguments that repeat it:
      // both may show the same type name, but the first kind have equal numbers after the "#".
      text += "\n  " + std::string(g.mode == ArgMode::Readonly ? "READONLY " : "") +
              std::string(file.View(a.name)) + " @" + std::to_string(a.line) + ": " +
              std::string(file.View(g.type)) + "#" + std::to_string(a.group) + " [" +
              std::string(file.View(g.printProc)) + "]";
    }
  }
  return text;
}

// An error as "line N: ...", and where it stands; or the record.
struct ParseResult {
  // Empty when the parse succeeded, and then second holds the record. The columns stay out of this
  // text so that CheckMessage can match it exactly, while Describe still compares them.
  std::optional<std::string> first;
  EventFile second;
  std::string columns;
};

// The record starts out full, to show that a failed parse empties it.
ParseResult ParseWith(BytesReader& reader) {
  ParseResult result;
  EventFile& file = result.second;
  // Without these values IsEmpty would pass even if the parser never cleared the record. They also
  // test success: a group left over from here would upset the numbering or the count that
  // CheckArgs expects.
  file.imports = {{"Stale", 1}};
  file.algData = {{"stale", 1}};
  file.events.emplace_back().name = file.Keep("Stale");
  file.groups.emplace_back().type = file.Keep("Stale");
  file.ignoredTail = {{1, 1}};
  // Parse fills this in on an error; it supplies the line for the column check and what
  // ParseErrorHint needs.
  EventFile::ErrorContext context;
  std::optional<Diagnostic> error = EventFile::Parse(reader, file, &context);
  if (error) {
    const Range& range = error->range;
    result.first = Shown(*error);
    result.columns = std::to_string(range.start.column) + "-" + std::to_string(range.end.column);
    Require(IsEmpty(file), "a failed parse leaves the record empty", [&] { return *result.first; });
    // A start column of 0 means that the error has no columns. Otherwise they count from 1 and the
    // end may stand one past the last character: in a line of 3 characters, 1-4 is accepted and
    // 1-5 is not.
    Require(range.start.column == 0 ||
                (range.start.line == range.end.line && range.start.column <= range.end.column &&
                 static_cast<std::size_t>(range.end.column - 1) <= context.line.size()),
            "an error's columns lie in its line",
            [&] { return *result.first + "\n" + context.line; });
    std::optional<Diagnostic> hint = ParseErrorHint(*error, context);
    // Checked both ways: a missing hint fails where the kind promises one, and so does a hint for
    // the kind Other.
    Require(hint.has_value() == (context.kind != EventFile::ErrorContext::Kind::Other),
            "an error that knows advice gets a hint, and only such an error",
            [&] { return *result.first; });
    Require(!hint || hint->message.find('\n') == std::string::npos, "a hint is one line",
            [&] { return hint->message; });
  } else {
    CheckModel(file);
  }
  return result;
}

// "line N: rest", N in decimal without leading zeros; returns rest.
std::string_view RequireLinePrefix(std::string_view message, std::uint64_t maxLine) {
  auto shown = [&] { return Excerpt(message); };
  Require(message.find('\n') == std::string_view::npos, "a message is one line", shown);
  Require(message.substr(0, 5) == "line ", "a message starts with \"line \"", shown);
  std::size_t colon = message.find(": ", 5);
  // Without a ": " the number comes out empty, which the decimal test below rejects, so the later
  // substr is not reached with a missing colon.
  std::string_view number = message.substr(5, colon == std::string_view::npos ? 0 : colon - 5);
  bool decimal = !number.empty() && std::all_of(number.begin(), number.end(), IsDigit) &&
                 (number == "0" || number[0] != '0') && number.size() <= 19;
  Require(decimal, "a message has a decimal line number and \": \"", shown);
  Require(std::stoull(std::string(number)) <= maxLine, "the line number is within the input",
          shown);
  return message.substr(colon + 2);
}

bool IsExpectedText(std::string_view expected) {
  static constexpr std::string_view kExpected[] = {
      "OUTPUT, PROCEDURE, UPDATE, or FEEDBACK",
      "IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK",
      "',' or ';' in IMPORT list",
      "event priority [0..9]",
      "closing ']'",
      "event name",
      "';'",
      "argument name",
      "':' type name",
      "type name",
      "';' or ')'",
  };
  constexpr std::string_view kPrintProc = "print procedure for type ";
  // This text ends in a type name from the input, so it cannot stand in the fixed list; the rest
  // must be a valid name.
  if (expected.substr(0, kPrintProc.size()) == kPrintProc) {
    return IsName(expected.substr(kPrintProc.size()));
  }
  return std::find(std::begin(kExpected), std::end(kExpected), expected) != std::end(kExpected);
}

bool IsFoundText(std::string_view found) {
  static constexpr std::string_view kPlain[] = {
      "<EOF>",    "IMPORT", "ALGDATA", "OUTPUT", "PROCEDURE", "UPDATE", "FEEDBACK", "VALUE",
      "READONLY", "','",    "';'",     "':'",    "')'",       "'('",    "']'",      "'['",
  };
  if (std::find(std::begin(kPlain), std::end(kPlain), found) != std::end(kPlain)) return true;
  // Takes apart a token shown with its text. In <digit> = "7" the head is 7 + 4 = 11 characters,
  // the whole is 13, and valid gets the one character between the quotes. The size test matters
  // when the head stands alone: its opening quote would pass as the closing one, and the length 11
  // - 11 - 1 would wrap around.
  auto quoted = [&](std::string_view name, auto valid) {
    std::string_view head = found.substr(0, name.size() + 4);
    if (head != std::string(name) + " = \"" || found.size() < head.size() + 1) return false;
    if (found.back() != '"') return false;
    return valid(found.substr(head.size(), found.size() - head.size() - 1));
  };
  // A keyword in the identifier form is refused, since the parser names keywords as tokens of
  // their own.
  return quoted("<identifier>", IsName) ||
         quoted("<digit>", [](std::string_view d) { return d.size() == 1 && IsDigit(d[0]); });
}

// "illegal character: 8_" and the octal code of a byte that can start no token.
bool IsIllegalCharacter(std::string_view rest, std::string_view input) {
  constexpr std::string_view kHead = "illegal character: 8_";
  if (rest.substr(0, kHead.size()) != kHead) return false;
  std::string_view octal = rest.substr(kHead.size());
  // Leading zeros are refused, so each byte has one spelling. A lone "0" gets through here but is
  // stopped below, because a NUL is the end of input and not an illegal character.
  if (octal.empty() || octal.size() > 3 || (octal.size() > 1 && octal[0] == '0')) return false;
  unsigned code = 0;
  for (char c : octal) {
    if (c < '0' || c > '7') return false;
    // For "100" the code goes 1, 8, 64, which is '@'. Three octal digits can reach 511, hence the
    // upper bound after the loop.
    code = code * 8 + static_cast<unsigned>(c - '0');
  }
  if (code == 0 || code > 255) return false;
  // Where char is signed, codes above 127 turn negative here, just as the same bytes do in input,
  // so the search below still finds them.
  char c = static_cast<char>(code);
  bool startsToken = IsLetter(c) || IsDigit(c) || IsBlank(c) ||
                     std::string_view("()[],;:").find(c) != std::string_view::npos;
  // Besides starting no token, the reported byte must really occur in the input.
  return !startsToken && input.find(c) != std::string_view::npos;
}

void CheckMessage(std::string_view message, std::string_view input) {
  // An input with n line feeds has n + 1 lines, the last of which may be empty; an error at the
  // end of input can stand there.
  auto lineFeeds = static_cast<std::uint64_t>(std::count(input.begin(), input.end(), '\n'));
  std::string_view rest = RequireLinePrefix(message, lineFeeds + 1);
  Require(message.substr(0, 7) != "line 0:", "only a read fault reports line 0",
          [&] { return Excerpt(message); });
  if (rest == "identifier too long" || rest == "EOF encountered in comment") return;
  if (IsIllegalCharacter(rest, input)) return;
  constexpr std::string_view kSyntax = "syntax error, expected ";
  constexpr std::string_view kFound = ", but found ";
  std::size_t found = rest.find(kFound);
  // The order of the tests matters: the subtraction is valid only once the prefix is known to
  // match and the separator to exist.
  bool syntax = rest.substr(0, kSyntax.size()) == kSyntax && found != std::string_view::npos &&
                IsExpectedText(rest.substr(kSyntax.size(), found - kSyntax.size())) &&
                IsFoundText(rest.substr(found + kFound.size()));
  Require(syntax, "a message is one of the reader's errors", [&] { return Excerpt(message); });
}

// Two descriptions give "problem reading event file: Input/output error  ***  Bad file
// descriptor". An interruption has its own fixed text and ignores the list.
std::string ReadFaultText(const BytesReader::Fault& fault) {
  if (fault.status == IoStatus::Interrupted) return "interrupted while reading event file";
  std::string text = "problem reading event file";
  for (std::size_t i = 0; i < fault.errors.size(); ++i) {
    text += (i == 0 ? ": " : "  ***  ") + fault.errors[i];
  }
  return text;
}

std::string Describe(const ParseResult& result) {
  return result.first ? "error " + *result.first + " @" + result.columns
                      : "model\n" + Dump(result.second);
}

// Works on the descriptions, so a mismatch prints both sides in full, be they errors with columns
// or records.
void RequireSameResult(const ParseResult& a, const ParseResult& b, std::string_view what) {
  std::string left = Describe(a), right = Describe(b);
  if (left != right) Fail(what, "first:\n" + left + "\nsecond:\n" + right);
}

// A fault at some byte, with zero to two descriptions, and the same byte
// interrupted: the two give different messages.
std::pair<BytesReader::Fault, BytesReader::Fault> FaultsFor(std::string_view input) {
  std::uint64_t hash = HashOf(input);
  BytesReader::Fault failed;
  // Ranges from 0 to the input's size inclusive; the last value puts the fault after the final
  // byte, where the end would be reported. For empty input the divisor is 1 and the position 0.
  failed.at = hash % (input.size() + 1);
  static const std::vector<std::string> kErrors[] = {
      {}, {"Input/output error"}, {"Input/output error", "Bad file descriptor"}};
  failed.errors = kErrors[(hash >> 40) % 3];
  // The copy keeps the position, so both faults strike at the same byte and differ only in status
  // and descriptions.
  BytesReader::Fault interrupted = failed;
  interrupted.status = IoStatus::Interrupted;
  interrupted.errors.clear();
  return {failed, interrupted};
}

// A parse that ends at the real end of input has read every byte.
bool ReadsToTheEnd(std::string_view input, const ParseResult& clean) {
  // Bytes behind a NUL need not be read. False here claims nothing: it merely lets CheckFaultyRead
  // accept a fault that went unseen.
  if (input.find('\0') != std::string_view::npos) return false;
  if (!clean.first) return true;
  return clean.first->ends_with("but found <EOF>") ||
         clean.first->ends_with("EOF encountered in comment");
}

// However the bytes were read, a fault shows exactly when the parse reaches the
// faulty byte: then as its own message, else not at all. Whether it was reached
// shows in the two faults together: both unseen, or both reported.
void CheckFaultyRead(std::string_view input, const ParseResult& clean) {
  const std::pair<BytesReader::Fault, BytesReader::Fault> both = FaultsFor(input);
  const BytesReader::Fault& failed = both.first;
  const BytesReader::Fault& interrupted = both.second;
  auto where = [&] { return "fault at byte " + std::to_string(failed.at); };
  // Three bytes at a time gives a third way of cutting the input, beside the 64 KiB and one-byte
  // readers of the entry point.
  BytesReader failingReader(input, 3, failed);
  BytesReader interruptedReader(input, 3, interrupted);
  ParseResult faulty[] = {ParseWith(failingReader), ParseWith(interruptedReader)};
  const BytesReader::Fault* faults[] = {&failed, &interrupted};
  // Both runs must match the clean one. If just one does, the loop below fails on it, either for
  // having no error or for a message that is not the fault's.
  bool unseen = Describe(faulty[0]) == Describe(clean) && Describe(faulty[1]) == Describe(clean);
  if (unseen) {
    Require(!ReadsToTheEnd(input, clean), "a fault in a file read to its end is seen", where);
    return;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    Require(faulty[i].first.has_value(), "a read fault fails the parse", where);
    // No limit is set on the line, as only the text after it is compared with the fault.
    std::string_view rest = RequireLinePrefix(*faulty[i].first, UINT64_MAX);
    Require(rest == ReadFaultText(*faults[i]), "a read fault gives its message",
            [&] { return where() + ": " + Excerpt(*faulty[i].first); });
  }
  // Compares the parts before the first colon, "line N", since the rest differs by design.
  Require(faulty[0].first->substr(0, faulty[0].first->find(':')) ==
              faulty[1].first->substr(0, faulty[1].first->find(':')),
          "both faults name one line", where);
}

}  // namespace
}  // namespace tessel::fuzz

// The first parse is the reference. Its message or its record is checked first, then the later
// parses are held against it, so a disagreement there concerns how the bytes arrived.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::fuzz;
  std::string_view input = BytesOf(data, size);
  BytesReader wholeReader(input, 64 * 1024);
  ParseResult whole = ParseWith(wholeReader);
  if (whole.first) CheckMessage(*whole.first, input);
  // Templates are expanded only from a record that parsed, as a failed parse leaves it empty.
  if (!whole.first) CheckCompiledAsInterpreted(whole.second, HashOf(input));
  // One byte at a time puts a boundary inside every token longer than one character, where a
  // reader that loses state between reads would give another result.
  BytesReader byteReader(input, 1);
  ParseResult byByte = ParseWith(byteReader);
  RequireSameResult(whole, byByte, "parsing the same bytes twice gives the same result");
  CheckFaultyRead(input, whole);
  return 0;
}
