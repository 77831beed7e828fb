// Structural checks of the interesting-event units (IE.i3, IE.m3 and their
// 3-D variants), made on the token stream so that layout and comments are free.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Generated.h"
#include "Modula3Tokens.h"

namespace tessel {
namespace {

using m3::Token;
using m3::TokenKind;

// TokensOf passes this name to the generator, and AlgClassT and OEDispatcher build expected text
// from it. Other expectations spell it out, as in "HeapIE" and "Heap3DViewClass", so a new value
// here needs those literals changed too.
constexpr std::string_view kAlg = "Heap";

// DispatchCall uses the enumerator's value as an array index (Output 0, Update 1, Feedback 2), so
// the order here must match its table of names.
enum class Style { Output, Update, Feedback };

// An event as the generated unit should show it; types and formals are
// written as joined tokens.
struct Arg {
  std::string name;
  std::string type;
};
struct Event {
  Style style;
  std::string name;
  // Kept as text because it is spliced into the expected tokens. An event declared without a
  // bracketed number is expected to carry "1", as Pick and Start do.
  std::string priority;
  std::string formals;  // the tokens of the argument string
  // One entry per argument name, so the group "i, j: INTEGER" gives two entries although it stays
  // one piece in formals. READONLY and a bracketed print procedure do not appear in the type.
  std::vector<Arg> args;
};

// The evt text and the events list describe the same event file by hand. Nothing derives one from
// the other, so an event added to one must be added to the other.
struct Fixture {
  const char* label;
  const char* evt;
  std::vector<Event> events;  // in file order
};

// Styles interleaved, so that a loop over the wrong style or in the wrong
// order shows; grouped, READONLY, three and no arguments, given priorities.
const Fixture kMixed = {
    "mixed",
    "IMPORT Rect;\n"
    "OUTPUT [5] Swap (i, j: INTEGER);\n"
    "UPDATE [2] Mark (READONLY r: Rect.T [Rect.Fmt]; n: INTEGER);\n"
    "FEEDBACK Pick (x, y: REAL; tag: TEXT);\n"
    "PROCEDURE Start;\n"
    "UPDATE Tick ();\n"
    "FEEDBACK [7] Poke;\n",
    {
        {Style::Output, "Swap", "5", "i , j : INTEGER", {{"i", "INTEGER"}, {"j", "INTEGER"}}},
        {Style::Update,
         "Mark",
         "2",
         "READONLY r : Rect . T ; n : INTEGER",
         {{"r", "Rect . T"}, {"n", "INTEGER"}}},
        {Style::Feedback,
         "Pick",
         "1",
         "x , y : REAL ; tag : TEXT",
         {{"x", "REAL"}, {"y", "REAL"}, {"tag", "TEXT"}}},
        {Style::Output, "Start", "1", "", {}},
        {Style::Update, "Tick", "1", "", {}},
        {Style::Feedback, "Poke", "7", "", {}},
    }};

// With no events the expected lists are empty, and what remains to be checked is the fixed frame:
// an empty TYPE section and dispatchers whose inner TYPECASE has just its ELSE.
const Fixture kNoEvents = {"no events", "IMPORT Rect;\n", {}};

const Fixture* const kFixtures[] = {&kMixed, &kNoEvents};

// The non-empty parts joined by single blanks, as m3::Joined writes tokens.
std::string Words(std::initializer_list<std::string_view> parts) {
  // The result grows in a string of its own because callers pass a view of the variable they
  // assign to, as in arms = Words({arms, ...}). Views of temporaries last until the end of the
  // calling expression.
  std::string text;
  for (std::string_view part : parts) {
    // Skipping empty parts lets builders pass "" for something optional without leaving a double
    // blank: {"a", "", "b"} gives "a b".
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// Generates the unit and splits it into tokens. A tokenizing error is recorded as a non-fatal
// failure, so the caller goes on with the tokens it gets. The error text is dereferenced only in
// the failing branch of the macro.
std::vector<Token> TokensOf(std::string_view templateName, const char* evt) {
  std::string unit = GenerateBuiltin(templateName, evt, kAlg);
  m3::Tokens tokens = m3::Tokenize(unit);
  EXPECT_FALSE(tokens.error) << templateName << ": " << *tokens.error << "\n" << unit;
  return tokens.tokens;
}

// Takes the half-open range from..to without checking it, so callers must ensure from <= to <=
// tokens.size() first. That is why the tests assert a minimum token count before they subtract
// from the size.
std::string JoinedRange(const std::vector<Token>& tokens, std::size_t from, std::size_t to) {
  return m3::Joined({tokens.begin() + from, tokens.begin() + to});
}

std::size_t IndexOf(const std::vector<Token>& tokens, std::string_view text, std::size_t from = 0) {
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (tokens[i].text == text) return i;
  }
  return tokens.size();
}

// Index of the PROCEDURE keyword that opens the named procedure.
std::size_t ProcedureStart(const std::vector<Token>& tokens, std::string_view name) {
  // Writing i + 1 < size instead of i < size - 1 keeps an empty token list from wrapping the
  // unsigned subtraction.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].text == "PROCEDURE" && tokens[i + 1].text == name) return i;
  }
  return tokens.size();
}

// The module procedure of that name, heading to "END name ;"; empty when absent.
std::string Procedure(const std::vector<Token>& tokens, std::string_view name) {
  // An inner "END ;" does not stop the scan, because the name must stand between END and the
  // semicolon. If the heading is missing, j starts at tokens.size(), the loop never runs and the
  // result is empty.
  for (std::size_t j = ProcedureStart(tokens, name); j + 2 < tokens.size(); ++j) {
    if (tokens[j].text == "END" && tokens[j + 1].text == name && tokens[j + 2].text == ";") {
      return JoinedRange(tokens, ProcedureStart(tokens, name), j + 3);
    }
  }
  return "";
}

std::string TokenBefore(const std::vector<Token>& tokens, std::string_view procedure) {
  std::size_t at = ProcedureStart(tokens, procedure);
  // The first test keeps at - 1 from wrapping when the procedure opens the unit; the second covers
  // a missing procedure. Both cases give an empty string.
  return at > 0 && at < tokens.size() ? tokens[at - 1].text : "";
}

std::vector<std::string> ProcedureNames(const std::vector<Token>& tokens) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].text == "PROCEDURE") names.push_back(tokens[i + 1].text);
  }
  return names;
}

// The names of all IMPORT statements, sorted, duplicates kept.
std::vector<std::string> ImportedNames(const std::vector<Token>& tokens) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].text != "IMPORT") continue;
    for (++i; i < tokens.size() && tokens[i].text != ";"; ++i) {
      if (tokens[i].kind == TokenKind::Identifier) names.push_back(tokens[i].text);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the file order within the style: for kMixed, Update gives Mark and then Tick, although
// other events stand between them.
std::vector<Event> OfStyle(const std::vector<Event>& events, Style style) {
  std::vector<Event> chosen;
  for (const Event& event : events) {
    if (event.style == style) chosen.push_back(event);
  }
  return chosen;
}

std::string AlgClassT() {
  return std::string(kAlg) + "AlgClass . T";
}

// --- What the units should hold, built from the events ---

std::string Heading(const Event& event) {
  // The semicolon after the initiator stays even without further formals. Start is thus expected
  // as "PROCEDURE Start ( initiator : Algorithm . T ; ) RAISES { Thread . Alerted }".
  const char* initiator = event.style == Style::Feedback ? "View . T" : "Algorithm . T";
  return Words({"PROCEDURE", event.name, "( initiator :", initiator, ";", event.formals,
                ") RAISES { Thread . Alerted }"});
}

std::string LockLevel(const Event& event) {
  return event.style == Style::Output ? "<* LL = {} *>" : "<* LL = Pane.mu *>";
}

std::string RecordType(const Event& event) {
  std::string fields;
  // Grouped names become separate fields: Swap gives "SwapArgs = BRANDED REF RECORD i : INTEGER ;
  // j : INTEGER ; END ;". An event without arguments still gets a record, with no fields.
  for (const Arg& arg : event.args) fields = Words({fields, arg.name, ":", arg.type, ";"});
  return Words({event.name + "Args = BRANDED REF RECORD", fields, "END ;"});
}

// The TYPECASE arms that pass each event's record fields to call + event name.
std::string Arms(const std::vector<Event>& events, std::string_view call, bool nowarn) {
  std::string arms;
  for (const Event& event : events) {
    std::string var = "var" + event.name + "Args";
    std::string actuals;
    for (const Arg& arg : event.args) {
      // An empty list of actuals marks the first argument, which takes no comma. With call "view .
      // oe", Swap ends as "view . oeSwap ( varSwapArgs . i , varSwapArgs . j ) ;"; the event name
      // joins the prefix without a blank because both form one identifier.
      actuals = Words({actuals, actuals.empty() ? "" : ",", var, ".", arg.name});
    }
    arms = Words({arms, "|", event.name + "Args (", var, ") =>", nowarn ? "<* NOWARN *>" : "",
                  std::string(call) + event.name, "(", actuals, ") ;"});
  }
  return arms;
}

std::string InnerTypecase(std::string_view arms) {
  return Words({"TYPECASE evt OF", arms, "ELSE <* ASSERT FALSE *> END ;"});
}

// The binding must be the variable that the inner text calls through: "view" for arms built with
// "view . oe" or "view . ue", "alg" for "alg . fe".
std::string OuterArm(std::string_view type, std::string_view binding, std::string_view inner,
                     bool nowarn) {
  return Words({"|", type, "(", binding, ") =>", nowarn ? "<* NOWARN *>" : "", inner});
}

// The outer ELSE is empty, so an object of another class is passed over silently, whereas an
// unknown event record reaches the inner ELSE and its assertion.
std::string Dispatcher(std::string_view name, std::string_view raisesAndLock,
                       std::string_view arms) {
  return Words({"PROCEDURE", name, "( v : KinemaClass . T ; evt : REFANY )", raisesAndLock,
                "= BEGIN TYPECASE v OF", arms, "ELSE END ; END", name, ";"});
}

std::string OEDispatcher(const std::vector<Event>& events, bool nowarn, bool threeD) {
  // Output arms come before update arms whatever the file order, so kMixed is expected as Swap,
  // Start, Mark, Tick.
  std::string inner =
      InnerTypecase(Words({Arms(OfStyle(events, Style::Output), "view . oe", nowarn),
                           Arms(OfStyle(events, Style::Update), "view . ue", nowarn)}));
  std::string alg(kAlg);
  std::string arms = OuterArm(alg + "ViewClass . T", "view", inner, nowarn);
  if (threeD) arms = Words({arms, OuterArm(alg + "3DViewClass . T", "view", inner, nowarn)});
  return Dispatcher("OEDispatcher", "RAISES { Thread . Alerted } <* LL <= Pane.mu *>", arms);
}

std::string FEDispatcher(const std::vector<Event>& events, bool nowarn) {
  std::string inner = InnerTypecase(Arms(OfStyle(events, Style::Feedback), "alg . fe", nowarn));
  return Dispatcher("FEDispatcher", "<* LL = Pane.mu *>",
                    OuterArm(AlgClassT(), "alg", inner, nowarn));
}

std::string DispatchCall(const Event& event) {
  // Indexed by Style, and the third name differs from its enumerator: Feedback is sent as
  // "Notify". Pick therefore expects EventStyle . Notify, priority 1 and FEDispatcher.
  constexpr const char* kStyles[] = {"Output", "Update", "Notify"};
  const char* dispatcher = event.style == Style::Feedback ? "FEDispatcher" : "OEDispatcher";
  return Words({"Kinema . Dispatch ( initiator , Kinema . EventStyle .",
                kStyles[static_cast<int>(event.style)], ",", event.priority,
                ", \"" + event.name + "\" ,", dispatcher, ", tesselArgRec ) ;"});
}

std::string EventProcedure(const Event& event) {
  std::string bindings;
  // Each binding brings its own leading comma because it follows the record type: "NEW ( SwapArgs
  // , i := i , j := j ) ;". With no arguments this shrinks to "NEW ( StartArgs ) ;".
  for (const Arg& arg : event.args) bindings = Words({bindings, ",", arg.name, ":=", arg.name});
  std::string locals = Words({"VAR tesselArgRec := NEW (", event.name + "Args", bindings, ") ;"});
  std::string body = DispatchCall(event);
  // Output events alone narrow the initiator and hold alg.evtMu. The counter, the two flag copies
  // and the dispatch call are all expected inside that LOCK, in this order.
  if (event.style == Style::Output) {
    locals = Words({locals, "alg := NARROW ( initiator ,", AlgClassT(), ") ;"});
    std::string rec = "alg . eventDataRec .";
    body = Words({"LOCK alg . evtMu DO INC (", rec, "ctOf" + event.name, ") ;",
                  "alg . stopAtEvent :=", rec, "stopAt" + event.name, ";",
                  "alg . waitAtEvent :=", rec, "waitAt" + event.name, ";", body, "END ;"});
  }
  return Words(
      {Heading(event), LockLevel(event), "=", locals, "BEGIN", body, "END", event.name, ";"});
}

// --- Both interfaces and both modules ---

// "IE3D.m3" becomes "IE3D_m3".
template <typename Case>
std::string TemplateTestName(const testing::TestParamInfo<Case>& param) {
  std::string name = param.param.templateName;
  // GoogleTest accepts only letters, digits and underscores in parameterized test names, so the
  // dot has to go.
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

struct UnitCase {
  const char* templateName;
  const char* unitKeyword;
  std::vector<std::string> fixedImports;  // besides the event file's own
};

void PrintTo(const UnitCase& unit, std::ostream* os) {
  *os << unit.templateName;
}

class IEUnitTest : public testing::TestWithParam<UnitCase> {};

const std::vector<std::string> kModuleImports = {"Algorithm",    "AlgorithmClass", "Thread",
                                                 "View",         "Kinema",         "KinemaClass",
                                                 "HeapAlgClass", "HeapViewClass"};

INSTANTIATE_TEST_SUITE_P(
    Templates, IEUnitTest,
    testing::Values(UnitCase{"IE.i3", "INTERFACE", {"Algorithm", "Thread", "View"}},
                    UnitCase{"IE3D.i3", "INTERFACE", {"Algorithm", "Thread", "View"}},
                    UnitCase{"IE.m3", "MODULE", kModuleImports},
                    UnitCase{"IE3D.m3", "MODULE",
                             [] {
                               // Works on a copy, so the list shared with the 2-D case keeps its
                               // eight names and this case has nine.
                               std::vector<std::string> names = kModuleImports;
                               names.push_back("Heap3DViewClass");
                               return names;
                             }()}),
    TemplateTestName<UnitCase>);

TEST_P(IEUnitTest, NamesTheUnitAfterTheAlgorithmWithTheLockPragmaFirst) {
  std::vector<Token> tokens = TokensOf(GetParam().templateName, kMixed.evt);
  // Guards the ranges below: four tokens are read at the front and three at the back, and size() -
  // 3 would wrap for a shorter unit.
  ASSERT_GE(tokens.size(), 8u);
  EXPECT_EQ(JoinedRange(tokens, 0, 4),
            Words({"<* PRAGMA LL *>", GetParam().unitKeyword, "HeapIE ;"}));
  EXPECT_EQ(JoinedRange(tokens, tokens.size() - 3, tokens.size()), "END HeapIE .");
}

TEST_P(IEUnitTest, ImportsTheFixedInterfacesAndTheEventFileImportsOnce) {
  // Covers three kinds of repetition: Rect is named twice in the event file, Thread is already
  // fixed in each template, and Kinema is fixed in the modules but new to the interfaces.
  // ImportedNames keeps duplicates, so a second import of a name fails the comparison.
  const char* evt = "IMPORT Rect, Kinema;\nIMPORT Thread, Rect;\nOUTPUT Swap;\n";
  std::vector<std::string> expected = GetParam().fixedImports;
  for (const char* own : {"Rect", "Kinema"}) {
    if (std::find(expected.begin(), expected.end(), own) == expected.end()) {
      expected.push_back(own);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ImportedNames(TokensOf(GetParam().templateName, evt)), expected);
}

// --- Interfaces ---

TEST(IEInterfaceTest, DeclaresOutputThenFeedbackThenUpdateProceduresWithTheirLockLevels) {
  for (const Fixture* fixture : kFixtures) {
    SCOPED_TRACE(fixture->label);
    std::vector<Token> tokens = TokensOf("IE.i3", fixture->evt);
    std::vector<std::string> declared;
    for (std::size_t at = IndexOf(tokens, "PROCEDURE"); at < tokens.size();
         at = IndexOf(tokens, "PROCEDURE", at + 1)) {
      std::size_t end = at;
      while (end < tokens.size() && tokens[end].text.rfind("<* LL", 0) != 0) ++end;
      declared.push_back(JoinedRange(tokens, at, std::min(end + 1, tokens.size())));
    }
    std::vector<std::string> expected;
    // Feedback comes before Update here, unlike in the modules, where the event procedures follow
    // the order Output, Update, Feedback.
    for (Style style : {Style::Output, Style::Feedback, Style::Update}) {
      for (const Event& event : OfStyle(fixture->events, style)) {
        expected.push_back(Words({Heading(event), ";", LockLevel(event)}));
      }
    }
    EXPECT_EQ(declared, expected);
  }
}

TEST(IEInterfaceTest, ThreeDTemplateGeneratesTheSameInterface) {
  const char* onlyFeedback = "FEEDBACK Pick (x: REAL);\n";
  for (const char* evt : {kMixed.evt, kNoEvents.evt, onlyFeedback}) {
    SCOPED_TRACE(evt);
    EXPECT_EQ(m3::Joined(TokensOf("IE3D.i3", evt)), m3::Joined(TokensOf("IE.i3", evt)));
  }
}

// --- Modules ---

struct ModuleCase {
  const char* templateName;
  bool nowarn;  // the 2-D module silences the warnings of its dispatchers
  bool threeD;  // the 3-D module also delivers to the 3-D view class
};

void PrintTo(const ModuleCase& module, std::ostream* os) {
  *os << module.templateName;
}

class IEModuleTest : public testing::TestWithParam<ModuleCase> {};

INSTANTIATE_TEST_SUITE_P(Templates, IEModuleTest,
                         testing::Values(ModuleCase{"IE.m3", true, false},
                                         ModuleCase{"IE3D.m3", false, true}),
                         TemplateTestName<ModuleCase>);

TEST_P(IEModuleTest, DeclaresTheDispatchErrorsFatalAfterTheImports) {
  std::vector<Token> tokens = TokensOf(GetParam().templateName, kMixed.evt);
  std::size_t fatal = IndexOf(tokens, "<* FATAL Kinema.Error, Kinema.Locked *>");
  ASSERT_TRUE(fatal > 0 && fatal + 1 < tokens.size());
  EXPECT_EQ(tokens[fatal - 1].text, ";");
  EXPECT_EQ(tokens[fatal + 1].text, "TYPE");
}

TEST_P(IEModuleTest, DeclaresAnArgumentRecordPerEventInFileOrder) {
  for (const Fixture* fixture : kFixtures) {
    SCOPED_TRACE(fixture->label);
    std::vector<Token> tokens = TokensOf(GetParam().templateName, fixture->evt);
    std::size_t type = IndexOf(tokens, "TYPE");
    std::vector<Token> section;
    for (std::size_t i = type; i < ProcedureStart(tokens, "OEDispatcher"); ++i) {
      if (tokens[i].kind != TokenKind::Pragma) section.push_back(tokens[i]);
    }
    std::string expected = "TYPE";
    for (const Event& event : fixture->events) expected = Words({expected, RecordType(event)});
    EXPECT_EQ(m3::Joined(section), expected);
  }
}

TEST_P(IEModuleTest, OEDispatcherHandsOutputThenUpdateEventsToTheViewMethods) {
  for (const Fixture* fixture : kFixtures) {
    SCOPED_TRACE(fixture->label);
    std::vector<Token> tokens = TokensOf(GetParam().templateName, fixture->evt);
    // For IE.m3 this expects NOWARN on each arm and one outer arm; for IE3D.m3 no NOWARN and two
    // outer arms with the same inner TYPECASE.
    EXPECT_EQ(Procedure(tokens, "OEDispatcher"),
              OEDispatcher(fixture->events, GetParam().nowarn, GetParam().threeD));
  }
}

TEST_P(IEModuleTest, FEDispatcherHandsFeedbackEventsToTheAlgorithmMethods) {
  for (const Fixture* fixture : kFixtures) {
    SCOPED_TRACE(fixture->label);
    std::vector<Token> tokens = TokensOf(GetParam().templateName, fixture->evt);
    EXPECT_EQ(Procedure(tokens, "FEDispatcher"), FEDispatcher(fixture->events, GetParam().nowarn));
  }
}

TEST_P(IEModuleTest, NowarnPragmasStandBeforeTheDispatchersOfTheTwoDModuleOnly) {
  for (const Fixture* fixture : kFixtures) {
    SCOPED_TRACE(fixture->label);
    std::vector<Token> tokens = TokensOf(GetParam().templateName, fixture->evt);
    for (const char* dispatcher : {"OEDispatcher", "FEDispatcher"}) {
      EXPECT_EQ(TokenBefore(tokens, dispatcher) == "<* NOWARN *>", GetParam().nowarn) << dispatcher;
    }
    if (GetParam().nowarn) continue;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i].text == "<* NOWARN *>") {
        EXPECT_EQ(tokens[i + 1].text, "IMPORT") << "NOWARN on line " << tokens[i].line;
      }
    }
  }
}

TEST_P(IEModuleTest, EventProceduresFollowTheDispatchersOutputUpdateFeedback) {
  for (const Fixture* fixture : kFixtures) {
    SCOPED_TRACE(fixture->label);
    std::vector<std::string> expected = {"OEDispatcher", "FEDispatcher"};
    for (Style style : {Style::Output, Style::Update, Style::Feedback}) {
      for (const Event& event : OfStyle(fixture->events, style)) expected.push_back(event.name);
    }
    // The whole list is compared, so an extra or missing procedure fails as well as a wrong order.
    EXPECT_EQ(ProcedureNames(TokensOf(GetParam().templateName, fixture->evt)), expected);
  }
}

TEST_P(IEModuleTest, EventProceduresPackTheirArgumentsAndDispatchWithStylePriorityAndName) {
  std::vector<Token> tokens = TokensOf(GetParam().templateName, kMixed.evt);
  for (const Event& event : kMixed.events) {
    EXPECT_EQ(Procedure(tokens, event.name), EventProcedure(event));
  }
}

TEST_P(IEModuleTest, EndsWithAnEmptyModuleBody) {
  for (const Fixture* fixture : kFixtures) {
    SCOPED_TRACE(fixture->label);
    std::vector<Token> tokens = TokensOf(GetParam().templateName, fixture->evt);
    // The expected ending is five tokens long, so a shorter unit would wrap the subtraction.
    ASSERT_GE(tokens.size(), 5u);
    EXPECT_EQ(JoinedRange(tokens, tokens.size() - 5, tokens.size()), "; BEGIN END HeapIE .");
  }
}

}  // namespace
}  // namespace tessel
