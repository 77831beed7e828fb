/*
 * Runs CheckModel on small event files written as string literals and pins down its warnings:
 * their wording, order, codes, ranges, related places and fixes. An event file is parsed into an
 * EventFile, a work list is turned into UnitTemplates that pair an output name with a template's
 * text, and both go to CheckModel. Warnings flattens the result to lines of text, Diagnostics
 * hands back the whole objects, and FixesOf flattens just the edits. The units hold views of the
 * names in the list they were built from, so that list has to live until CheckModel returns. Where
 * the bundled templates do not show a rule in isolation, a test writes templates of its own.
 */
#include "ModelCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "FakeFileLayer.h"
#include "Generated.h"
#include "Quoting.h"
#include "ShownDiagnostics.h"
#include "TemplateBundle.h"
#include "WorkLists.h"

namespace tessel {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// A work list: template names and the suffixes of their outputs.
using List = std::vector<std::pair<std::string, std::string>>;

List DefaultList() {
  List list;
  for (const std::string& name : kDefaultTemplates) list.emplace_back(name, name);
  return list;
}

const List kLineo = {{"LineoView.i3", "FancyLineoView.i3"}, {"LineoView.m3", "FancyLineoView.m3"}};

// "line N: text" for each warning about the event file.
std::vector<std::string> Warnings(std::string_view eventFile, const List& list,
                                  std::string_view alg = "Sort",
                                  std::optional<std::string_view> view = std::nullopt) {
  std::vector<UnitTemplate> units;
  std::vector<std::string> texts;
  // Bound by reference on purpose: a unit's last field views name, so it must point into the
  // caller's list. A copy made for each turn of the loop would be gone before CheckModel runs.
  for (const auto& [name, suffix] : list) {
    std::optional<std::string_view> text = TemplateBundle::Get().LookUp(name);
    // ADD_FAILURE records the failure and goes on, so the next line has to test text again before
    // it is dereferenced.
    if (!text) ADD_FAILURE() << "no template " << name;
    // The output name is the algorithm name and the suffix with nothing between them: "1st" and
    // "AlgClass.i3" give 1stAlgClass.i3, the name that the messages quote.
    if (text) units.push_back({std::string(alg) + suffix, *text, name});
  }
  EventFile file;
  // Parse fills file and returns a value only on error. GoogleTest's ASSERT macros need a function
  // that returns void, so a parse error is reported with ADD_FAILURE here and the check still runs
  // on what file holds.
  if (std::optional<Diagnostic> error =
          EventFile::Parse(*MemoryReader(std::string(eventFile)), file)) {
    ADD_FAILURE() << Shown(*error);
  }
  std::vector<std::string> lines;
  for (const Diagnostic& w : CheckModel(file, alg, view, units)) {
    lines.push_back("line " + std::to_string(w.range.start.line) + ": " + w.message);
  }
  return lines;
}

// The later of two clashing declarations gets the warning, and the message says where the other
// one is: another event, the template itself, the file's IMPORT, or the same argument list.
TEST(CheckModel, NamesThatTheUnitsDeclareTwice) {
  EXPECT_THAT(
      Warnings("IMPORT Rect;\n"
               "OUTPUT Swap (i: INTEGER);\n"
               "UPDATE Swap;\n"
               "UPDATE Up (i, j: INTEGER; i: BOOLEAN [ ]);\n"
               "OUTPUT Go (alg, initiator, tesselArgRec: INTEGER);\n"
               "FEEDBACK FromLay (self: INTEGER);\n"
               "OUTPUT IsCompat;\n"
               "OUTPUT OEDispatcher;\n"
               "UPDATE Rect;\n"
               "OUTPUT FooArgs;\n"
               "FEEDBACK Foo;\n",
               DefaultList()),
      ElementsAre(
          "line 3: event \"Swap\" makes SortViewClass.m3 declare \"Swap\" twice in one scope, "
          "where the output event Swap on line 2 makes it too: rename one of them",
          "line 4: argument \"i\" of Up is declared twice, so SortViewClass.i3 declares \"i\" "
          "twice in one scope: rename one of them",
          "line 5: argument \"alg\" of Go makes SortIE.m3 declare \"alg\" twice in one scope, "
          "where the template declares it too: rename the argument",
          "line 5: argument \"initiator\" of Go makes SortIE.i3 declare \"initiator\" twice in "
          "one scope, where the template declares it too: rename the argument",
          "line 5: argument \"tesselArgRec\" of Go makes SortIE.m3 declare \"tesselArgRec\" twice "
          "in one scope, where the template declares it too: rename the argument",
          "line 6: event \"FromLay\" makes SortAlgClass.m3 declare \"FromLay\" twice in one "
          "scope, where the template declares it too: rename the event",
          "line 6: argument \"self\" of FromLay makes SortAlgClass.m3 declare \"self\" twice in "
          "one scope, where the template declares it too: rename the argument",
          "line 7: event \"IsCompat\" makes SortViewClass.m3 declare \"IsCompat\" twice in one "
          "scope, where the template declares it too: rename the event",
          "line 8: event \"OEDispatcher\" makes SortIE.m3 declare \"OEDispatcher\" twice in one "
          "scope, where the template declares it too: rename the event",
          "line 9: event \"Rect\" makes SortViewClass.m3 declare \"Rect\" twice in one scope, "
          "where the event file imports it: rename the event",
          "line 11: event \"Foo\" makes SortIE.m3 declare \"FooArgs\" twice in one scope, where "
          "event FooArgs on line 10 makes it too: rename one of them"));
}

// Covers each place where the author's text ends up as a name: imports, events, arguments, print
// procedures and types. A malformed type or procedure gets this one warning and no advice to
// import something as well: a.b.c does not lead to "add IMPORT a".
TEST(CheckModel, NamesThatAreNoModula3Names) {
  // The suggested names follow the kind of thing renamed. The event BEGIN becomes Begin and the
  // argument END becomes end, while a.b loses its dot and has the next letter raised, giving aB.
  EXPECT_THAT(
      Warnings("IMPORT Sort.Data, TEXT;\n"
               "OUTPUT BEGIN (END: INTEGER; TYPE: CARDINAL);\n"
               "OUTPUT a.b (x: INTEGER [Fmt..Int]; y: a.b.c [ ]);\n",
               DefaultList()),
      ElementsAre(
          "line 1: IMPORT Sort.Data names no interface: a Modula-3 IMPORT takes whole "
          "interfaces, so SortAlgClass.i3 cannot compile; write IMPORT Sort",
          "line 1: the imported name \"TEXT\" is predeclared in Modula-3, and SortAlgClass.i3 "
          "declares it: import the interface by its own name, or remove the import",
          "line 2: event name \"BEGIN\" is a Modula-3 reserved word, and SortViewClass.m3 uses it "
          "as a name: rename the event, for example to \"Begin\"",
          "line 2: argument name \"END\" of BEGIN is a Modula-3 reserved word, and "
          "SortViewClass.i3 uses it as a name: rename the argument, for example to \"end\"",
          "line 2: argument name \"TYPE\" of BEGIN is a Modula-3 reserved word, and "
          "SortViewClass.i3 uses it as a name: rename the argument, for example to \"type\"",
          "line 3: event name \"a.b\" is not a Modula-3 identifier (letters, digits and \"_\"), "
          "and SortAlgClass.i3 makes names of it: rename the event, for example to \"aB\"",
          "line 3: argument \"x\" of a.b is printed with \"Fmt..Int\", which is not a Modula-3 "
          "procedure name, and SortTranscriptView.m3 calls it: name the procedure as Name or "
          "Interface.Name",
          "line 3: argument \"y\" of a.b has type \"a.b.c\", which is not a Modula-3 type name "
          "(Name or Interface.Name), and SortViewClass.i3 declares it with that type: write the "
          "type as Name or Interface.Name"));
}

// Names are looked at several bytes at a time: a character that no
// identifier holds is found at every place of names of every size, and the
// characters next to the ranges of an identifier's are told apart from them.
TEST(CheckModel, EveryCharacterOfNamesOfEverySize) {
  // The two ends of each range that an identifier may use, and the underscore.
  const std::string good = "azAZ09_";
  // The first seven are neighbours in ASCII of the good ones: @ and [ enclose A to Z, the
  // backquote and { enclose a to z, / and : enclose 0 to 9, and ^ comes just before the
  // underscore. The length 14 is given because the last character is a NUL, which a constructor
  // that looks for the end of the string would drop.
  const std::string bad("@[`{/:^.- \x7f\x80\xff\0", 14);
  std::vector<std::string> names;
  // Sizes 1 to 20 pass the 8 and 16 byte marks and leave tails of different lengths after them.
  // There are 210 pairs of size and place, and 21 characters for each, so 4410 names.
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (char c : good + bad) {
        // The filler q is a valid letter, so the one character put at the place decides the
        // verdict. As q is in neither good nor bad, no two names are equal, and no event clashes
        // with another just by having the same name.
        names.emplace_back(size, 'q');
        names.back()[at] = c;
      }
    }
  }
  EventFile file;  // built by hand: the reader takes none of the bad characters
  for (std::size_t i = 0; i < names.size(); ++i) {
    EventFile::Event& event = file.events.emplace_back();
    event.name = file.Keep(names[i]);
    // The line serves as the key back to the name. It starts at 1 because 0 is the line of
    // warnings that have no place in the file.
    event.line = static_cast<std::int64_t>(i + 1);
  }
  std::vector<UnitTemplate> units;
  const List list = DefaultList();  // the units view its names
  for (const auto& [name, suffix] : list) {
    units.push_back({"Sort" + suffix, *TemplateBundle::Get().LookUp(name), name});
  }
  // One slot for each name; a slot that stays empty means that no fault of the name itself was
  // reported.
  std::vector<std::string> faults(names.size());
  for (const Diagnostic& w : CheckModel(file, "Sort", std::nullopt, units)) {
    auto line = static_cast<std::size_t>(w.range.start.line - 1);
    // The name is quoted the way messages quote it, so that names with a NUL, a DEL or a byte
    // above 0x7f match their escaped form. The lead also filters: a warning about what an event's
    // name makes, such as a clash, starts with "event" and the quoted name, without the word
    // "name", and is passed over.
    std::string lead = "event name " + QuotedForMessage(names[line]) + " ";
    if (w.message.starts_with(lead)) faults[line] = w.message;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // The expected verdict is worked out one character at a time with a plain search,
    // independently of the way CheckModel reads names.
    bool clean =
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
        std::string::npos;
    // The cast is needed because isalpha is undefined for negative values, and where char is
    // signed the bytes 0x80 and 0xff are negative.
    bool letterFirst = std::isalpha(static_cast<unsigned char>(name[0])) != 0;
    // A bad character counts before a bad start: "@qq" has both faults and is expected to be
    // called no identifier, while "0qq" and "_qq" are made of valid characters and fail just for
    // their first one.
    std::string expected = !clean         ? "is not a Modula-3 identifier"
                           : !letterFirst ? "does not start with a letter"
                                          : "";
    // Good names need a branch of their own, since every string contains the empty string and
    // HasSubstr would let a false warning pass.
    if (expected.empty()) {
      EXPECT_EQ(faults[i], "") << testing::PrintToString(name);
    } else {
      EXPECT_THAT(faults[i], testing::HasSubstr(expected)) << testing::PrintToString(name);
    }
  }
}

// Once for each interface: one IMPORT mends every argument.
TEST(CheckModel, InterfacesThatAUnitUsesWithoutImporting) {
  // Four interfaces are missing and four warnings come, each at the first use. Text is reported
  // for Pick, so the type of Mark's note is not reported again, and Mark2's ok is silent because
  // ParloFmt was reported for Mark. Arguments without a procedure in brackets are printed with a
  // default one: ParloFmt.Bool for BOOLEAN, TextConv.Encode for Text.T. Pick's ok gets no such
  // warning, as it is a feedback event's argument.
  EXPECT_THAT(
      Warnings("FEEDBACK Pick (ok: BOOLEAN; note: Text.T);\n"
               "OUTPUT Mark (ok: BOOLEAN; READONLY note: Text.T; p: Point.T [Point.Format]);\n"
               "OUTPUT Mark2 (ok: BOOLEAN);\n",
               DefaultList()),
      ElementsAre("line 1: argument \"note\" of Pick has type Text.T, but SortAlgClass.i3 "
                  "does not import Text: add IMPORT Text",
                  "line 2: argument \"ok\" of Mark is printed with ParloFmt.Bool, but "
                  "SortTranscriptView.m3 does not import ParloFmt: add IMPORT ParloFmt",
                  "line 2: argument \"note\" of Mark is printed with TextConv.Encode, but "
                  "SortTranscriptView.m3 does not import TextConv: add IMPORT TextConv",
                  "line 2: argument \"p\" of Mark has type Point.T, but SortViewClass.i3 "
                  "does not import Point: add IMPORT Point"));
  // The same event Mark with all four interfaces imported is silent, which ties the warnings above
  // to the IMPORT alone.
  EXPECT_THAT(
      Warnings("IMPORT ParloFmt, Text, TextConv, Point;\n"
               "OUTPUT Mark (ok: BOOLEAN; READONLY note: Text.T; p: Point.T [Point.Format]);\n",
               DefaultList()),
      IsEmpty());
  // Where a unit calls x.Format(x), x is the event's own argument, not an interface.
  EXPECT_THAT(Warnings("OUTPUT Mark (x: INTEGER [x.Format]);\n", DefaultList()), IsEmpty());
}

// Argument names, types and print procedures repeat, and each spelling is
// judged once: a long one is told apart from another of its size, start and
// end, a name's fault is said at each argument, and a missing import once.
TEST(CheckModel, SpellingsThatRepeat) {
  EXPECT_THAT(
      Warnings(
          "OUTPUT One (abcdefghXijklmnop: INTEGER; y: AaaaaaaaXBbbbbbbb [CccccccceDddddddd]);\n"
          "OUTPUT Two (abcdefgh.ijklmnop: INTEGER; x: Aaaaaaaa.Bbbbbbbb [CccccccceDddddddd]);\n"
          "UPDATE Three (abcdefgh.ijklmnop: INTEGER; x: AaaaaaaaXBbbbbbbb [Cccccccc.Dddddddd];\n"
          "    z: Aaaaaaaa.Bbbbbbbb [CccccccceDddddddd]);\n",
          DefaultList()),
      ElementsAre("line 2: argument name \"abcdefgh.ijklmnop\" of Two is not a Modula-3 identifier "
                  "(letters, digits and \"_\"), and SortViewClass.i3 makes names of it: rename the "
                  "argument, for example to \"abcdefghIjklmnop\"",
                  "line 2: argument \"x\" of Two has type Aaaaaaaa.Bbbbbbbb, but SortViewClass.i3 "
                  "does not import Aaaaaaaa: add IMPORT Aaaaaaaa",
                  "line 3: argument name \"abcdefgh.ijklmnop\" of Three is not a Modula-3 "
                  "identifier (letters, digits and \"_\"), and SortViewClass.i3 makes names of it: "
                  "rename the argument, for example to \"abcdefghIjklmnop\"",
                  "line 3: argument \"x\" of Three is printed with Cccccccc.Dddddddd, but "
                  "SortTranscriptView.m3 does not import Cccccccc: add IMPORT Cccccccc"));
}

// What the units of the run do not write cannot go wrong.
TEST(CheckModel, OnlyWhatTheWorkListWrites) {
  // The feedback event has a reserved word as its name and declares self twice. Neither is
  // reported with this work list, because its two units write nothing for feedback events.
  std::string_view file =
      "FEEDBACK END (ok: BOOLEAN; self, self: INTEGER);\nOUTPUT Swap (ok: BOOLEAN);\nUPDATE "
      "Swap;\n";
  EXPECT_THAT(Warnings(file, kLineo),
              ElementsAre("line 2: argument \"ok\" of Swap is printed with ParloFmt.Bool, but "
                          "SortFancyLineoView.m3 does not import ParloFmt: add IMPORT ParloFmt",
                          "line 3: event \"Swap\" makes SortFancyLineoView.m3 declare \"Swap\" "
                          "twice in one scope, where the output event Swap on line 2 makes it too: "
                          "rename one of them"));
  // Of the earlier events of the name, the first that the unit writes is named.
  EXPECT_THAT(Warnings("FEEDBACK Swap;\nOUTPUT Swap;\nUPDATE Swap;\nOUTPUT Swap;\n", kLineo),
              ElementsAre("line 3: event \"Swap\" makes SortFancyLineoView.m3 declare \"Swap\" "
                          "twice in one scope, where the output event Swap on line 2 makes it too: "
                          "rename one of them",
                          "line 4: event \"Swap\" makes SortFancyLineoView.m3 declare \"Swap\" "
                          "twice in one scope, where the output event Swap on line 2 makes it too: "
                          "rename one of them"));
  // Without units there is nothing that a name could break, so the result is empty.
  EXPECT_THAT(Warnings("OUTPUT Swap;\n", {}), IsEmpty());
}

TEST(CheckModel, AlgorithmAndViewNamesFromFileNames) {
  EXPECT_THAT(
      Warnings("OUTPUT X;\n", DefaultList(), "1st"),
      ElementsAre("line 0: the algorithm name \"1st\" comes from the file name; it does not "
                  "start with a letter, and 1stAlgClass.i3 starts names with it: rename "
                  "the file, for example to Alg1st.evt"));
  // A reserved word is accepted here, unlike for an event, because the units only start longer
  // names with it: ENDAlgClass is an ordinary identifier.
  EXPECT_THAT(Warnings("OUTPUT X;\n", DefaultList(), "END"), IsEmpty());
  const List parlo = {{"ParloView.i3", "my-viewParloView.i3"},
                      {"ParloView.m3", "my-viewParloView.m3"}};
  // Each of the two names gets its own warning, the algorithm's first. The examples drop the bad
  // character and raise the letter after it: Sort.v2 becomes SortV2 and my-view becomes myView.
  EXPECT_THAT(
      Warnings("OUTPUT X;\n", parlo, "Sort.v2", "my-view"),
      ElementsAre(
          "line 0: the algorithm name \"Sort.v2\" comes from the file name; it is not a Modula-3 "
          "identifier (letters, digits and \"_\"), and Sort.v2my-viewParloView.i3 makes names of "
          "it: rename the file, for example to SortV2.evt",
          "line 0: the view name \"my-view\" comes from the file name of the view option; it is "
          "not "
          "a Modula-3 identifier (letters, digits and \"_\"), and Sort.v2my-viewParloView.i3 makes "
          "names of it: rename that file so that its name without extension is, for example, "
          "myView"));
}

// The file's imports go into the units that take them: a unit of the run
// named there imports itself, or an interface that it imports back.
TEST(CheckModel, ImportsOfUnitsThatTheRunGenerates) {
  // A work list whose templates do not take the file's imports: the same IMPORT SelfDataView that
  // is reported with the default list must be silent with this one.
  const List dataView = {{"DataView.i3", "DataView.i3"}, {"DataView.m3", "DataView.m3"}};
  struct Case {
    std::string eventFile;
    List list;
    std::vector<std::string> warnings;
  };
  // With the algorithm Self, three wordings are told apart: a unit that imports itself, two units
  // that import each other, and a unit that merely imports a generated one. The second IMPORT
  // SelfIE in the first case brings no second warning. The last case holds near misses, such as
  // SelfIE3D beside SelfIE, to show that the whole name has to match.
  const Case cases[] = {
      {"IMPORT Rect, SelfIE;\nIMPORT SelfIE;\nOUTPUT E;\n",
       DefaultList(),
       {"line 1: IMPORT SelfIE names SelfIE.i3, which this run generates, so SelfIE.i3 imports "
        "itself: remove SelfIE from IMPORT"}},
      {"IMPORT SelfTranscriptView, SelfDataView;\n",
       DefaultList(),
       {"line 1: IMPORT SelfTranscriptView names SelfTranscriptView.i3, which this run generates, "
        "so SelfViewClass.i3 imports it, and it imports SelfViewClass: remove SelfTranscriptView "
        "from IMPORT",
        "line 1: IMPORT SelfDataView names SelfDataView.i3, which this run generates, so "
        "SelfAlgClass.i3 imports it: remove SelfDataView from IMPORT"}},
      {"IMPORT SelfFancyLineoView;\n",
       kLineo,
       {"line 1: IMPORT SelfFancyLineoView names SelfFancyLineoView.i3, which this run generates, "
        "so SelfFancyLineoView.m3 imports it: remove SelfFancyLineoView from IMPORT"}},
      // No unit of these runs takes the file's imports, or none is that interface.
      {"IMPORT SelfDataView;\n", dataView, {}},
      {"IMPORT SelfEventData, SelfIE3D, Self, IE;\n", DefaultList(), {}},
  };
  for (const Case& c : cases) {
    // The cases share one assertion, so the trace tells which event file failed.
    SCOPED_TRACE(c.eventFile);
    EXPECT_EQ(Warnings(c.eventFile, c.list, "Self"), c.warnings);
  }
}

// Texts that come from file names or the ALGDATA section may hold any byte:
// a message shows those that would act on a terminal as escapes.
TEST(CheckModel, ControlCharactersInQuotedTextsAreEscaped) {
  // The tab and the escape character are shown as escapes both in the quoted name and in the
  // output's name, which is built from it. The suggestion leaves them out: the r after the tab is
  // raised, and nothing follows the last one, so the result is SoRt.
  EXPECT_THAT(
      Warnings("OUTPUT X;\n", DefaultList(), "So\trt\x1b"),
      ElementsAre(
          "line 0: the algorithm name \"So\\trt\\x1b\" comes from the file name; it is "
          "not a Modula-3 identifier (letters, digits and \"_\"), and So\\trt\\x1bAlgClass.i3 "
          "makes names of it: rename the file, for example to SoRt.evt"));
  const List parlo = {{"ParloView.i3", "my\rviewParloView.i3"},
                      {"ParloView.m3", "my\rviewParloView.m3"}};
  // The view name is checked in the same way: the carriage return appears as \r in both places,
  // and the suggestion is myView.
  EXPECT_THAT(
      Warnings("OUTPUT X;\n", parlo, "Sort", "my\rview"),
      ElementsAre("line 0: the view name \"my\\rview\" comes from the file name of the view "
                  "option; it is not a Modula-3 identifier (letters, digits and \"_\"), and "
                  "Sortmy\\rviewParloView.i3 makes names of it: rename that file so that its name "
                  "without extension is, for example, myView"));
  // Bytes above 0x7f are treated by whether they form UTF-8: the pair c3 a9 is a valid character
  // and passes through unchanged, while a lone ff is not and is written as an escape.
  EXPECT_THAT(
      Warnings(
          "ALGDATA\n  n: INTEGER;\n  OUTPUT Swap\r(i: INTEGER);\t(* \x01\x7f Tri\xc3\xa9 \xff *)\n",
          DefaultList()),
      ElementsAre("line 1: the ALGDATA section runs to the end of the file and takes in \"OUTPUT "
                  "Swap\\r(i: INTEGER);\\t(* \\x01\\x7f Tri\xc3\xa9 \\xff *)\", which reads like "
                  "an event declaration: end the section with a blank line before the events"));
}

// A blank line ends the ALGDATA section. Without one it reaches the end of the file and the events
// in it are lost, so the warning stands at the ALGDATA line and quotes the line that reads like an
// event.
TEST(CheckModel, AlgDataThatSwallowsTheEvents) {
  EXPECT_THAT(Warnings("IMPORT Rect;\nALGDATA\n  n: INTEGER;\n  OUTPUT Swap (i: INTEGER);\n",
                       DefaultList()),
              ElementsAre("line 2: the ALGDATA section runs to the end of the file and takes in "
                          "\"OUTPUT Swap (i: INTEGER);\", which reads like an event declaration: "
                          "end the section with a blank line before the events"));
  // A member that happens to be called OUTPUT is no event declaration, and here a blank line ends
  // the section as well.
  EXPECT_THAT(Warnings("ALGDATA\n  OUTPUT: INTEGER;\n\n", DefaultList()), IsEmpty());
  // Even a line that does read like an event is accepted once a blank line ends the section.
  EXPECT_THAT(Warnings("ALGDATA\n  OUTPUT Swap;\n\n", DefaultList()), IsEmpty());
}

// A template of a -templates directory teaches its own names; one that the
// Modula-3 checker cannot read teaches nothing.
TEST(CheckModel, LearnsFromAnyTemplate) {
  // This unit declares DoIt itself and a procedure named Do plus the event's name for each update
  // event. The loop takes update events alone.
  std::string own =
      "INTERFACE #(_ALGNAME_)Own;\n$Thread\n#(_IMPORTS_)\nPROCEDURE DoIt ();\n"
      "#{_UPDATE\nPROCEDURE Do#(_EVENT_) (#(_ARGSTR_));\n#}\nEND #(_ALGNAME_)Own.\n";
  // The parameter list is not closed and the name after END does not match, so nothing is learned
  // from this unit. It must not spoil what the other one teaches.
  std::string broken = "INTERFACE #(_ALGNAME_)Broken;\nPROCEDURE It (;\nEND X.\n";
  std::vector<UnitTemplate> units = {{"SortOwn.i3", own, ""}, {"SortBroken.i3", broken, ""}};
  EventFile file;
  // None of these clashes: the updates DoIt and Thread make DoDoIt and DoThread, and It is an
  // output event, for which the unit writes nothing.
  ASSERT_EQ(EventFile::Parse(*MemoryReader("UPDATE DoIt;\nUPDATE Thread;\nOUTPUT It;\n"), file),
            std::nullopt);
  EXPECT_THAT(CheckModel(file, "Sort", std::nullopt, units), IsEmpty());
  // Now the update It makes Do plus It, which is the DoIt of the template. An argument called
  // Thread brings no warning.
  ASSERT_EQ(EventFile::Parse(*MemoryReader("UPDATE It (Thread: INTEGER);\n"), file), std::nullopt);
  EXPECT_THAT(
      LinesAndTexts(CheckModel(file, "Sort", std::nullopt, units)),
      ElementsAre(LineAndText{1,
                              "event \"It\" makes SortOwn.i3 declare \"DoIt\" twice in one "
                              "scope, where the template declares it too: rename the event"}));
}

// A module's scope holds what its interface declares there, but not what the
// interface imports: through "DoLib2" the module declares QLib2 for Q too,
// while the interface's import RLib is not the module's.
TEST(CheckModel, AModuleTakesTheDeclarationsOfItsInterfaceButNotItsImports) {
  // For each event the interface imports the name with Lib after it and declares the name with
  // Lib2 after it. The module below declares the bare event name.
  std::string interface =
      "INTERFACE #(_ALGNAME_)Own;\n#{\nIMPORT #(_EVENT_)Lib;\n#}\n"
      "#{\nPROCEDURE #(_EVENT_)Lib2 ();\n#}\nEND #(_ALGNAME_)Own.\n";
  std::string module =
      "MODULE #(_ALGNAME_)Own;\n#{\nPROCEDURE #(_EVENT_) () = BEGIN END #(_EVENT_);\n#}\n"
      "BEGIN\nEND #(_ALGNAME_)Own.\n";
  std::vector<UnitTemplate> units = {{"SortOwn.i3", interface, ""}, {"SortOwn.m3", module, ""}};
  EventFile file;
  ASSERT_EQ(
      EventFile::Parse(*MemoryReader("OUTPUT Q;\nOUTPUT QLib2;\nOUTPUT R;\nOUTPUT RLib;\n"), file),
      std::nullopt);
  EXPECT_THAT(
      LinesAndTexts(CheckModel(file, "Sort", std::nullopt, units)),
      ElementsAre(LineAndText{2,
                              "event \"QLib2\" makes SortOwn.m3 declare \"QLib2\" twice in one "
                              "scope, where event Q on line 1 makes it too: rename one of them"}));
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// The caller supplies file and so keeps it for as long as it reads the diagnostics. The units and
// the list end with this function, so what is returned must not depend on them.
std::vector<Diagnostic> Diagnostics(std::string_view eventFile, EventFile& file) {
  std::vector<UnitTemplate> units;
  const List list = DefaultList();  // the units view its names
  for (const auto& [name, suffix] : list) {
    units.push_back({"Sort" + suffix, *TemplateBundle::Get().LookUp(name), name});
  }
  EXPECT_EQ(EventFile::Parse(*MemoryReader(std::string(eventFile)), file), std::nullopt);
  return CheckModel(file, "Sort", std::nullopt, units);
}

// Each warning's code, its range over the name it is about, and its fix.
TEST(CheckModel, WarningsPointAtTheNameWithTheirCodeAndFix) {
  struct Case {
    std::string eventFile;
    Code code;
    Range range;
    std::vector<Fix> fixes;
  };
  const Case cases[] = {
      {"IMPORT Rect, Sort.Data;\n",
       Code::DottedImport,
       On(1, 14, 23),
       {{"write IMPORT Sort", {{On(1, 14, 23), "Sort"}}}}},
      {"OUTPUT A (p: Point.T [Fmt.Int]);\n",
       Code::MissingImport,
       On(1, 14, 21),
       {{"add IMPORT Point", {{On(1, 1, 1), "IMPORT Point;\n"}}}}},
      {"IMPORT Rect;\nIMPORT Fmt;\nOUTPUT A (p: Point.T [Fmt.Int]);\n",
       Code::MissingImport,
       On(3, 14, 21),
       {{"add IMPORT Point", {{On(2, 11, 11), ", Point"}}}}},
      // The type on a line of its own: the message names the argument's line.
      {"OUTPUT A (p:\n Point.T [Fmt.Int]);\n",
       Code::MissingImport,
       On(1, 0, 0),
       {{"add IMPORT Point", {{On(1, 1, 1), "IMPORT Point;\n"}}}}},
      {"OUTPUT  END;\n",
       Code::ReservedWord,
       On(1, 9, 12),
       {{"rename the event to End", {{On(1, 9, 12), "End"}}}}},
      {"OUTPUT A (x,\n  TEXT: INTEGER);\n",
       Code::PredeclaredName,
       On(2, 3, 7),
       {{"rename the argument to text", {{On(2, 3, 7), "text"}}}}},
      {"OUTPUT Swap (i: INTEGER);\nUPDATE Swap;\n", Code::NameClash, On(2, 8, 12), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eventFile);
    EventFile file;
    std::vector<Diagnostic> found = Diagnostics(c.eventFile, file);
    // An ASSERT, because the lines below read found[0], which does not exist if nothing was found.
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(LinesAndTexts(found));
    EXPECT_EQ(found[0].severity, Severity::Warning);
    EXPECT_EQ(found[0].code, c.code);
    EXPECT_EQ(found[0].range, c.range);
    EXPECT_EQ(found[0].fixes, c.fixes);
  }
}

// A clash with an earlier declaration points at that one too.
TEST(CheckModel, AClashNamesTheEarlierDeclaration) {
  struct Case {
    std::string eventFile;
    RelatedPlace related;
  };
  // The warning itself stands at the later declaration and the related place at the earlier one.
  // Two events of one name are told apart by their kind, "the output event Swap"; events whose
  // names differ need no kind, as with FooArgs and Foo. A repeated argument is simply "the first
  // declaration".
  const Case cases[] = {
      {"OUTPUT Swap (i: INTEGER);\nUPDATE Swap;\n",
       {"", On(1, 8, 12), "the output event Swap makes \"Swap\" too"}},
      {"OUTPUT FooArgs;\nFEEDBACK Foo;\n",
       {"", On(1, 8, 15), "event FooArgs makes \"FooArgs\" too"}},
      {"UPDATE Up (i, j: INTEGER; i: BOOLEAN [ ]);\n",
       {"", On(1, 12, 13), "the first declaration"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eventFile);
    EventFile file;
    std::vector<Diagnostic> found = Diagnostics(c.eventFile, file);
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(LinesAndTexts(found));
    EXPECT_EQ(found[0].related, std::vector<RelatedPlace>{c.related});
  }
}

// The names are taken straight from kDefaultTemplates. Views of a local List would be left
// dangling when this function returns the units.
std::vector<UnitTemplate> DefaultUnits() {
  std::vector<UnitTemplate> units;
  for (const std::string& name : kDefaultTemplates) {
    units.push_back({"Sort" + name, *TemplateBundle::Get().LookUp(name), name});
  }
  return units;
}

// "line N: TITLE (RANGE TEXT)" for each fix of each warning about the event
// file, with the units of the default work list unless others are given.
std::vector<std::string> FixesOf(std::string_view eventFile,
                                 const std::vector<UnitTemplate>& units = DefaultUnits()) {
  EventFile file;
  EXPECT_EQ(EventFile::Parse(*MemoryReader(std::string(eventFile)), file), std::nullopt);
  std::vector<std::string> fixes;
  for (const Diagnostic& w : CheckModel(file, "Sort", std::nullopt, units)) {
    // One entry for each edit, so a warning without a fix leaves no trace in the result.
    // PrintToString quotes the new text and escapes its line break, which is why the expected
    // strings contain \\n.
    for (const Fix& fix : w.fixes) {
      for (const TextEdit& e : fix.edits) {
        fixes.push_back(
            "line " + std::to_string(w.range.start.line) + ": " + fix.title + " (" +
            std::to_string(e.range.start.line) + ":" + std::to_string(e.range.start.column) + "-" +
            std::to_string(e.range.end.line) + ":" + std::to_string(e.range.end.column) + " " +
            testing::PrintToString(e.text) + ")");
      }
    }
  }
  return fixes;
}

// A warning whose advice is mechanical has it as a fix, unless what the fix
// brings, a name or an import, would get a warning of its own; the warning
// is said all the same.
TEST(CheckModel, FixesThatBringNoWarningOfTheirOwn) {
  struct FixCase {
    const char* label;
    std::string eventFile;
    std::vector<std::string> fixes;
  };
  // A fix is held back if its name is taken already: by an event, by something an event makes
  // (Begin would make BeginArgs), by an argument of the same event, by a template, or by Modula-3
  // itself, as TEX.T would become TEXT. Fixes are also weighed against each other, and the earlier
  // one wins: a.b and a..b both lead to aB, so just the first is renamed. Two events that are both
  // called BEGIN may both become Begin, since they shared a name before.
  const FixCase cases[] = {
      {"EveryKind",
       "IMPORT Fmt.Int;\nOUTPUT BEGIN (a.b: Point.T [Point.Format]);\n",
       {"line 1: write IMPORT Fmt (1:8-1:15 \"Fmt\")",
        "line 2: rename the event to Begin (2:8-2:13 \"Begin\")",
        "line 2: rename the argument to aB (2:15-2:18 \"aB\")",
        "line 2: add IMPORT Point (1:15-1:15 \", Point\")"}},
      {"ImportAtTheStartOfAFileWithout",
       "(* no imports *)\nOUTPUT Mark (p: Point.T [Point.Format]);\n",
       {"line 2: add IMPORT Point (1:1-1:1 \"IMPORT Point;\\n\")"}},
      {"AnotherEventHasTheName", "OUTPUT BEGIN;\nOUTPUT Begin;\n", {}},
      {"AnotherEventMakesWhatTheNameMakes", "OUTPUT BEGIN;\nOUTPUT BeginArgs;\n", {}},
      {"TheSameNameTwiceIsRenamedAlike",
       "OUTPUT BEGIN;\nUPDATE BEGIN;\n",
       {"line 1: rename the event to Begin (1:8-1:13 \"Begin\")",
        "line 2: rename the event to Begin (2:8-2:13 \"Begin\")"}},
      {"AnotherArgumentHasTheName", "OUTPUT Swap (a.b, aB: INTEGER);\n", {}},
      {"AnArgumentOfAnotherEventMayHaveIt",
       "OUTPUT Swap (a.b: INTEGER);\nOUTPUT Mark (aB: INTEGER);\n",
       {"line 1: rename the argument to aB (1:14-1:17 \"aB\")"}},
      {"TheImportWouldClashWithAnEvent", "IMPORT Rect.T;\nOUTPUT Rect;\n", {}},
      {"TheImportWouldClashWithARenamedEvent",
       "OUTPUT BEGIN (p: Begin.T [Begin.Fmt]);\n",
       {"line 1: rename the event to Begin (1:8-1:13 \"Begin\")"}},
      {"TheNameWouldClashWithAnAddedImport",
       "IMPORT Begin.T;\nOUTPUT BEGIN;\n",
       {"line 1: write IMPORT Begin (1:8-1:15 \"Begin\")"}},
      {"TheImportIsDeclaredByATemplate", "IMPORT IsCompat.T;\nOUTPUT Swap;\n", {}},
      {"TheImportIsPredeclared", "OUTPUT Swap (p: TEXT.T [TEXT.Fmt]);\n", {}},
      {"TheImportIsGenerated", "IMPORT SortIE.T;\nOUTPUT Swap;\n", {}},
      {"TheNameIsTheTemplates", "OUTPUT T.;\n", {}},
      {"TheNameIsPredeclared", "OUTPUT TEX.T;\n", {}},
      {"TheArgumentNameIsTheTemplates", "OUTPUT Swap (alg.: INTEGER);\n", {}},
      {"TheArgumentNameIsPredeclared", "OUTPUT Swap (TEX.T: INTEGER);\n", {}},
      {"TwoNamesBecomeOne",
       "OUTPUT a.b;\nOUTPUT a..b (x.y, x..y: INTEGER);\n",
       {"line 1: rename the event to aB (1:8-1:11 \"aB\")",
        "line 2: rename the argument to xY (2:14-2:17 \"xY\")"}},
      {"AnImportThatIsThereAlready",
       "IMPORT Rect, Rect.T;\nOUTPUT Rect;\n",
       {"line 1: write IMPORT Rect (1:14-1:20 \"Rect\")"}},
      {"ATemplateImportsItItself",
       "IMPORT View.T;\nOUTPUT Swap;\n",
       {"line 1: write IMPORT View (1:8-1:14 \"View\")"}},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty list checks that no fix is offered; it does not check that the warning was given.
    EXPECT_THAT(FixesOf(c.eventFile), ElementsAreArray(c.fixes));
  }
}

// Where a unit makes names of an event and of its arguments in one scope, a
// new name is not free when it makes a name that another one makes there.
TEST(CheckModel, FixesThatWouldMakeANameTwiceInAScope) {
  // For an event E this unit makes a record with the field EField, and for each argument a the
  // fields a and a2 in that same record. So names made from the event and from its arguments can
  // meet there.
  std::string own =
      "INTERFACE #(_ALGNAME_)Own;\n#{\nPROCEDURE #(_EVENT_) ();\n#}\nTYPE\n#{\n"
      "  #(_EVENT_)Rec = RECORD\n    #(_EVENT_)Field: INTEGER;\n#{\n"
      "    #(_ARGNAME_), #(_ARGNAME_)2: INTEGER;\n#}\n  END;\n#}\nEND #(_ALGNAME_)Own.\n";
  const std::vector<UnitTemplate> units = {{"SortOwn.i3", own, ""}};
  // Begin would make BeginField, which the argument already is, and SwapField. without its dot
  // would meet the field made from Swap. With a.b and aB2, the new name aB would make aB2 as well;
  // with a.b2 and aB, the new name aB2 is what aB makes already. Beside x, which makes x and x2,
  // the name aB is free and the fix is offered.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"OUTPUT BEGIN (BeginField: INTEGER);\n", {}},
      {"OUTPUT BEGIN (x: INTEGER);\n", {"line 1: rename the event to Begin (1:8-1:13 \"Begin\")"}},
      {"OUTPUT Swap (SwapField.: INTEGER);\n", {}},
      {"OUTPUT Swap (a.b, aB2: INTEGER);\n", {}},
      {"OUTPUT Swap (a.b2, aB: INTEGER);\n", {}},
      {"OUTPUT Swap (a.b, x: INTEGER);\n",
       {"line 1: rename the argument to aB (1:14-1:17 \"aB\")"}},
  };
  for (const auto& [eventFile, fixes] : cases) {
    SCOPED_TRACE(eventFile);
    EXPECT_THAT(FixesOf(eventFile, units), ElementsAreArray(fixes));
  }
}

}  // namespace
}  // namespace tessel
