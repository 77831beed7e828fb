// Structural checks of what the algorithm-class templates generate: the
// interface and module of the algorithm class and its event-data panel.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Generated.h"
#include "Modula3Tokens.h"

namespace tessel {
namespace {

// The two expected forms differ. The interface keeps groups such as "x , y : REAL" and has no
// self, while the module puts self first and splits each group, so that every event argument
// carries its own UNUSED mark. A bracketed conversion such as [Point.Fmt] shows up in neither.
struct FeedbackEvent {
  std::string name;
  std::string methodFormals;     // the tokens of the interface method's formals
  std::string procedureFormals;  // the tokens of the module procedure's formals
};

// One event file together with the results expected from it, written by hand, so a change to
// eventFile needs matching changes in the other fields. UPDATE events have no field here, because
// they leave no trace in the expected outputs. The algorithm name need not be the case's name:
// FeedbackOnly generates for Heap.
struct Fixture {
  const char* name;
  const char* eventFile;
  const char* algName;
  std::vector<std::string> imports;  // the event file's, without repeats
  std::string algData;               // as captured; empty when absent
  // The same data as joined tokens, for the comparison in which blanks and line breaks do not
  // count.
  std::string algDataTokens;
  std::vector<std::string> outputEvents;
  std::vector<FeedbackEvent> feedbackEvents;
};

// GoogleTest finds this overload through the namespace of Fixture and prints the case's name in
// its messages instead of the raw bytes of the struct.
void PrintTo(const Fixture& fixture, std::ostream* os) {
  *os << fixture.name;
}

// Sort has every kind of section; FeedbackOnly has neither output events nor algorithm data;
// NoEvents is an empty file. The last case has an ALGDATA section with just an empty line, and
// imports Fmt, Wr and Pane, which the generated module also imports on its own account, so it
// shows that a shared name is imported once.
const Fixture kFixtures[] = {
    {"Sort",
     "(* Events of a sorting algorithm on an array of keys. *)\n"
     "IMPORT Rect;\n"
     "\n"
     "ALGDATA\n"
     "  keys: REF ARRAY OF INTEGER := NIL;\n"
     "\n"
     "OUTPUT Setup (n: CARDINAL; READONLY frame: Rect.T [Rect.ToText]);\n"
     "OUTPUT [3] Compare (i, j: CARDINAL);\n"
     "OUTPUT [5] Swap (i, j: CARDINAL);\n"
     "UPDATE Mark (i: CARDINAL; label: TEXT);\n"
     "FEEDBACK Pick (x, y: REAL);\n",
     "Sort",
     {"Rect"},
     "  keys: REF ARRAY OF INTEGER := NIL;\n\n",
     "keys : REF ARRAY OF INTEGER := NIL ;",
     {"Setup", "Compare", "Swap"},
     {{"Pick", "x , y : REAL", "self : T ; <* UNUSED *> x : REAL ; <* UNUSED *> y : REAL"}}},
    {"FeedbackOnly",
     "IMPORT Point;\n"
     "UPDATE Tick (n: INTEGER);\n"
     "FEEDBACK Poke;\n"
     "FEEDBACK Drag (READONLY p, q: Point.T [Point.Fmt]; n: INTEGER);\n",
     "Heap",
     {"Point"},
     "",
     "",
     {},
     {{"Poke", "", "self : T"},
      {"Drag", "READONLY p , q : Point . T ; n : INTEGER",
       "self : T ; <* UNUSED *> READONLY p : Point . T ; <* UNUSED *> READONLY q : Point . T ; "
       "<* UNUSED *> n : INTEGER"}}},
    {"NoEvents", "", "Empty", {}, "", "", {}, {}},
    {"OutputOnlyWithEmptyAlgData",
     "IMPORT Fmt, Wr, Pane;\n"
     "IMPORT Fmt;\n"
     "ALGDATA\n"
     "\n"
     "OUTPUT Go;\n"
     "UPDATE Redraw;\n"
     "OUTPUT [2] Step (a, b: INTEGER; READONLY t: TEXT);\n",
     "Walk",
     {"Fmt", "Wr", "Pane"},
     "\n",
     "",
     {"Go", "Step"},
     {}},
};

// Replaces every "{A}" by the algorithm name and every "{E}" by the event name.
std::string Fill(std::string_view pattern, std::string_view algName, std::string_view event = "") {
  // One pass from left to right; inserted names are not searched again. Fill("fe{E} {A}", "Sort",
  // "Pick") gives "fePick Sort". Without an event, "{E}" disappears.
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // substr stops at the pattern's end, so a brace in the last two places compares unequal and is
    // copied like any other character.
    if (pattern.substr(i, 3) == "{A}") {
      text += algName;
      // Two steps here and one from the loop pass the three characters of the placeholder.
      i += 2;
    } else if (pattern.substr(i, 3) == "{E}") {
      text += event;
      i += 2;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

std::string ForEach(const std::vector<std::string>& events, std::string_view pattern,
                    std::string_view algName) {
  // No events give an empty text, and that is how the expected procedures shrink to their fixed
  // statements. Otherwise the copies follow the order of the list, with no separator, so a pattern
  // must end in its own blank.
  std::string text;
  for (const std::string& event : events) text += Fill(pattern, algName, event);
  return text;
}

// The unit's tokens, with the IMPORT statements taken out into imports.
struct Unit {
  // Keeps every token, those of the IMPORT statements included.
  std::vector<m3::Token> tokens;
  std::vector<std::string> imports;
  std::string joined;  // the tokens outside the IMPORT statements
};

Unit Split(std::string_view source) {
  m3::Tokens all = m3::Tokenize(source);
  // This must be an EXPECT, since the ASSERT macros return without a value and this function has
  // one to return. The error text is read only when the check fails.
  EXPECT_FALSE(all.error) << *all.error;
  Unit unit{all.tokens, {}, ""};
  std::vector<m3::Token> rest;
  for (std::size_t i = 0; i < all.tokens.size(); ++i) {
    if (all.tokens[i].text == "<* NOWARN *>" && i + 1 < all.tokens.size() &&
        all.tokens[i + 1].text == "IMPORT") {
      std::string name;
      for (i += 2; i < all.tokens.size() && all.tokens[i].text != ";"; ++i) {
        if (all.tokens[i].text != ",") {
          name += all.tokens[i].text;
        } else {
          unit.imports.push_back(name);
          name.clear();
        }
      }
      // The last name has no comma after it to store it.
      unit.imports.push_back(name);
    } else {
      rest.push_back(all.tokens[i]);
    }
  }
  unit.joined = m3::Joined(rest);
  return unit;
}

// Each name once, and the names are exactly fixed plus the event file's.
void ExpectImports(const Unit& unit, std::vector<std::string> fixed,
                   const std::vector<std::string>& fromEventFile) {
  // The multiset keeps repeats, so a name imported twice makes seen larger than expected and the
  // test fails. The order of the imports is not compared.
  std::multiset<std::string> seen(unit.imports.begin(), unit.imports.end());
  fixed.insert(fixed.end(), fromEventFile.begin(), fromEventFile.end());
  // A name that is both fixed and in the event file, such as Fmt, collapses to one here.
  std::set<std::string> expected(fixed.begin(), fixed.end());
  EXPECT_EQ(seen, std::multiset<std::string>(expected.begin(), expected.end()));
}

// The text from the first `from` on (at or after `after`) through the first
// `through` after it; empty when either is missing.
std::string Between(const std::string& text, const std::string& from, const std::string& through,
                    std::size_t after = 0) {
  std::size_t start = text.find(from, after);
  if (start == std::string::npos) return "";
  // The search begins behind the whole of from, so the two texts cannot overlap.
  std::size_t end = text.find(through, start + from.size());
  if (end == std::string::npos) return "";
  return text.substr(start, end + through.size() - start);
}

constexpr std::string_view kLockLevel = "<* LL = Pane.mu *>";

// A module procedure from its heading's "=" through its END.
std::string Body(const std::string& joined, const std::string& name) {
  // The blank and parenthesis after the name prevent a match with a longer name that begins the
  // same way.
  std::size_t heading = joined.find("PROCEDURE " + name + " (");
  // A failure comes back as text, so the caller's comparison prints which procedure was not found.
  if (heading == std::string::npos) return "no procedure " + name;
  std::string from = std::string(kLockLevel) + " = ";
  // The END must carry the procedure's own name, so the END of an IF, a TRY or the nested Attach
  // does not cut the body short. The search starts at the heading, which keeps the annotations of
  // earlier procedures out.
  std::string body = Between(joined, from, "END " + name + " ;", heading);
  return body.empty() ? "no body of " + name : body.substr(from.size());
}

// Each test runs once for each entry of kFixtures. The class holds no state: the helpers read the
// current case through GetParam, and each test generates the text that it needs.
class AlgorithmClassTest : public testing::TestWithParam<Fixture> {
 protected:
  std::string Generated(std::string_view templateName) const {
    return GenerateBuiltin(templateName, GetParam().eventFile, GetParam().algName);
  }
  // For patterns with "{A}" alone; an "{E}" would be dropped here, so those patterns go through
  // PerOutput.
  std::string A(std::string_view pattern) const { return Fill(pattern, GetParam().algName); }
  // Covers output events only; the tests spell out the feedback events in loops, because their
  // formals differ from one event to the next.
  std::string PerOutput(std::string_view pattern) const {
    return ForEach(GetParam().outputEvents, pattern, GetParam().algName);
  }
};

TEST_P(AlgorithmClassTest, EveryOutputOpensWithTheGenerationNote) {
  for (const char* name : {"AlgClass.i3", "AlgClass.m3", "EventData.lay"}) {
    std::string text = Generated(name);
    // The note's two lines are looked for separately, so whatever a template puts at the start of
    // its second line does not matter.
    EXPECT_THAT(text, testing::HasSubstr("NOTE: This file is generated automatically from the "
                                         "event\n"))
        << name;
    EXPECT_THAT(text, testing::HasSubstr(A("definition file {A}.evt.\n"))) << name;
  }
}

TEST_P(AlgorithmClassTest, InterfaceImportsTheFrameworkAndTheEventFileImports) {
  // The interface has just two imports of its own, against ten in the module.
  ExpectImports(Split(Generated("AlgClass.i3")), {"Algorithm", "AlgorithmClass"},
                GetParam().imports);
}

TEST_P(AlgorithmClassTest, InterfaceDeclaresRecordObjectAndRevelationInOrder) {
  std::string methods;
  for (const FeedbackEvent& event : GetParam().feedbackEvents) {
    // Joined tokens have one blank between them, so the blank after the formals is added only if
    // there are some: "fePoke ( ) ; " but "fePick ( x , y : REAL ) ; ".
    methods += std::string(kLockLevel) + " fe" + event.name + " ( " + event.methodFormals +
               (event.methodFormals.empty() ? "" : " ") + ") ; ";
  }
  // The trailing blank goes with the data; added to an empty text, it would leave two blanks in a
  // row and break the comparison.
  std::string algData = GetParam().algDataTokens.empty() ? "" : GetParam().algDataTokens + " ";
  std::string expected =
      A("INTERFACE {A}AlgClass ; <* PRAGMA LL *> TYPE EventDataRec = RECORD ") +
      PerOutput(
          "stopAt{E} : BOOLEAN := TRUE ; waitAt{E} : CARDINAL := 1 ; ctOf{E} : CARDINAL := 0 ; ") +
      "END ; T <: Public ; Public = Algorithm . T OBJECT eventDataRec : EventDataRec ; " + algData +
      "METHODS " + methods +
      A("END ; REVEAL Algorithm . T <: AlgorithmClass . T ; END {A}AlgClass .");
  // Compares everything outside the imports at once, so an extra, missing or misplaced declaration
  // fails too.
  EXPECT_EQ(Split(Generated("AlgClass.i3")).joined, expected);
}

TEST_P(AlgorithmClassTest, AlgorithmDataStartsTheLineAfterTheRecordField) {
  // Works on the raw text, because tokens lose the line breaks that this test is about.
  std::string text = Generated("AlgClass.i3");
  // The search heeds case: it passes over the type EventDataRec, declared earlier, and stops at
  // the field in the object.
  std::size_t field = text.find("eventDataRec");
  ASSERT_NE(field, std::string::npos);
  std::size_t nextLine = text.find('\n', field) + 1;
  // The data must stand there unchanged, with a newline after it. Without ALGDATA this asks for
  // one empty line below the field; for the case whose data is "\n" it asks for two.
  EXPECT_EQ(text.substr(nextLine, GetParam().algData.size() + 1), GetParam().algData + "\n");
}

TEST_P(AlgorithmClassTest, ModuleImportsAndPragmasPrecedeTheRevelation) {
  Unit unit = Split(Generated("AlgClass.m3"));
  ExpectImports(unit,
                {"Algorithm", "Fmt", "Formwell", "Rd", "Text", "Pane", "Wr", "KinemaClass",
                 "KinemaPanel", "KinemaUtil"},
                GetParam().imports);
  EXPECT_THAT(unit.joined, testing::StartsWith(A(
                               "MODULE {A}AlgClass ; <* PRAGMA LL *> "
                               "<* FATAL Formwell.Error, Formwell.Unimplemented *> REVEAL T = ")));
  EXPECT_THAT(unit.joined, testing::EndsWith(A("BEGIN END {A}AlgClass .")));
}

TEST_P(AlgorithmClassTest, ModuleOverridesTheFixedMethodsThenEachFeedbackMethod) {
  std::string feedback;
  for (const FeedbackEvent& event : GetParam().feedbackEvents) {
    feedback += "fe" + event.name + " := " + event.name + " ; ";
  }
  EXPECT_THAT(Split(Generated("AlgClass.m3")).joined,
              testing::HasSubstr(A("REVEAL T = Public BRANDED OBJECT OVERRIDES <* LL = Pane.mu *> "
                                   "init := {A}DefaultInit ; snapshot := {A}DefaultSnapshot ; "
                                   "restore := {A}DefaultRestore ; "
                                   "updateEventCounts := {A}DefaultUpdateCts ; ") +
                                 feedback + "END ; "));
}

// Every procedure, the local Attach included, in order, and each heading
// ends with the lock-level annotation before its "=".
TEST_P(AlgorithmClassTest, ModuleProceduresComeInOrderAndAreAllAnnotated) {
  Unit unit = Split(Generated("AlgClass.m3"));
  std::vector<std::string> expected = {A("{A}DefaultInit"),
                                       "Attach",
                                       A("{A}DoIt"),
                                       A("{A}RefreshCts"),
                                       "FromLay",
                                       "ToLay",
                                       "CountsToLay",
                                       A("{A}DefaultUpdateCts"),
                                       A("{A}DefaultSnapshot"),
                                       A("{A}DefaultRestore")};
  for (const FeedbackEvent& event : GetParam().feedbackEvents) expected.push_back(event.name);
  std::vector<std::string> names;
  // Uses the tokens and not the joined text, because the search for the heading's end needs their
  // kinds.
  const std::vector<m3::Token>& tokens = unit.tokens;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].text != "PROCEDURE") continue;
    names.push_back(tokens[i + 1].text);
    std::size_t equals = i + 1;
    while (equals < tokens.size() &&
           !(tokens[equals].kind == m3::TokenKind::Operator && tokens[equals].text == "=")) {
      ++equals;
    }
    // With no "=" there is no heading end to look at, so the test stops here.
    ASSERT_LT(equals, tokens.size()) << tokens[i + 1].text;
    EXPECT_EQ(tokens[equals - 1].text, kLockLevel) << tokens[i + 1].text;
  }
  // One comparison covers order, gaps and extras. Attach comes second because it is nested in the
  // init procedure, ahead of that procedure's BEGIN.
  EXPECT_EQ(names, expected);
}

TEST_P(AlgorithmClassTest, FeedbackProceduresTakeSelfAndUnusedArgumentsAndLeaveTheEvent) {
  std::string joined = Split(Generated("AlgClass.m3")).joined;
  for (const FeedbackEvent& event : GetParam().feedbackEvents) {
    EXPECT_THAT(joined, testing::HasSubstr("PROCEDURE " + event.name + " ( " +
                                           event.procedureFormals + " ) <* LL = Pane.mu *> = "));
    // The default body does nothing but set evtHandled to FALSE, so an event that no subclass
    // handles is reported as not handled.
    EXPECT_EQ(Body(joined, event.name),
              "BEGIN self . evtHandled := FALSE ; END " + event.name + " ;");
  }
}

TEST_P(AlgorithmClassTest, InitBuildsThePanelAndAttachesEveryControl) {
  // The body starts behind the first heading, so the nested Attach belongs to it. The order
  // matters in the generated code: the panel must exist before Attach uses v.eventData, and
  // FromLay copies the panel's settings into the object before the supertype's init runs. The stop
  // and wait controls share the DoIt handler, while eventCounts goes to RefreshCts.
  EXPECT_EQ(Body(Split(Generated("AlgClass.m3")).joined, A("{A}DefaultInit")),
            "PROCEDURE Attach ( id : TEXT ; proc : Formwell . Proc ) <* LL = Pane.mu *> = "
            "BEGIN Formwell . AttachProc ( v . eventData , id , proc , v ) ; END Attach ; " +
                A("BEGIN v . eventData := KinemaPanel . NewForm ( \"{A}EventData.lay\" ) ; "
                  "Attach ( \"stopatCodeEvents\" , {A}DoIt ) ; "
                  "Attach ( \"waitatCodeEvents\" , {A}DoIt ) ; "
                  "Attach ( \"eventCounts\" , {A}RefreshCts ) ; ") +
                PerOutput("Attach ( \"stopAt{E}\" , {A}DoIt ) ; "
                          "Attach ( \"waitAt{E}\" , {A}DoIt ) ; ") +
                A("FromLay ( v . eventData , v ) ; RETURN Algorithm . T . init ( v ) ; "
                  "END {A}DefaultInit ;"));
}

// The procedures that walk the output events: with none they keep only
// their fixed statements, and the IF of the count refresh an empty THEN.
TEST_P(AlgorithmClassTest, PanelProceduresHandleTheCodeViewAndEachOutputEvent) {
  std::string joined = Split(Generated("AlgClass.m3")).joined;
  // Separate IF statements, not an ELSIF chain, test the control's name. Each branch copies just
  // the one changed setting from the panel to the object passed as arg.
  EXPECT_EQ(Body(joined, A("{A}DoIt")),
            "BEGIN IF Text . Equal ( e , \"stopatCodeEvents\" ) THEN NARROW ( arg , T ) . "
            "stopatCodeEvents := Formwell . GetBoolean ( lay , \"stopatCodeEvents\" ) ; END ; "
            "IF Text . Equal ( e , \"waitatCodeEvents\" ) THEN NARROW ( arg , T ) . "
            "waitatCodeEvents := Formwell . GetInteger ( lay , \"waitatCodeEvents\" ) ; END ; " +
                PerOutput("IF Text . Equal ( e , \"stopAt{E}\" ) THEN NARROW ( arg , T ) . "
                          "eventDataRec . stopAt{E} := Formwell . GetBoolean ( lay , "
                          "\"stopAt{E}\" ) ; END ; "
                          "IF Text . Equal ( e , \"waitAt{E}\" ) THEN NARROW ( arg , T ) . "
                          "eventDataRec . waitAt{E} := Formwell . GetInteger ( lay , "
                          "\"waitAt{E}\" ) ; END ; ") +
                A("END {A}DoIt ;"));
  // FALSE means that the counts are shown again without being set to zero.
  EXPECT_EQ(Body(joined, A("{A}RefreshCts")),
            A("BEGIN NARROW ( arg , T ) . updateEventCounts ( FALSE ) ; END {A}RefreshCts ;"));
  // Reads every stop and wait setting, but no count: counts travel only from the object to the
  // panel.
  EXPECT_EQ(
      Body(joined, "FromLay"),
      "BEGIN alg . stopatCodeEvents := Formwell . GetBoolean ( lay , \"stopatCodeEvents\" "
      ") ; alg . waitatCodeEvents := Formwell . GetInteger ( lay , \"waitatCodeEvents\" ) ; " +
          PerOutput("alg . eventDataRec . stopAt{E} := Formwell . GetBoolean ( lay , "
                    "\"stopAt{E}\" ) ; "
                    "alg . eventDataRec . waitAt{E} := Formwell . GetInteger ( lay , "
                    "\"waitAt{E}\" ) ; ") +
          "END FromLay ;");
  // The reverse of FromLay, with the counts written as well through CountsToLay.
  EXPECT_EQ(Body(joined, "ToLay"),
            "BEGIN Formwell . PutBoolean ( lay , \"stopatCodeEvents\" , alg . stopatCodeEvents "
            ") ; Formwell . PutInteger ( lay , \"waitatCodeEvents\" , alg . waitatCodeEvents ) ; " +
                PerOutput("Formwell . PutBoolean ( lay , \"stopAt{E}\" , alg . eventDataRec . "
                          "stopAt{E} ) ; "
                          "Formwell . PutInteger ( lay , \"waitAt{E}\" , alg . eventDataRec . "
                          "waitAt{E} ) ; ") +
                "CountsToLay ( lay , alg ) ; END ToLay ;");
  EXPECT_EQ(Body(joined, "CountsToLay"),
            "BEGIN " +
                PerOutput("Formwell . PutText ( lay , \"ctOf{E}\" , Fmt . Int ( alg . "
                          "eventDataRec . ctOf{E} ) ) ; ") +
                "END CountsToLay ;");
  // The zeroing depends on reset, but the panel is brought up to date in both cases.
  EXPECT_EQ(Body(joined, A("{A}DefaultUpdateCts")),
            "BEGIN IF reset THEN " + PerOutput("v . eventDataRec . ctOf{E} := 0 ; ") +
                A("END ; CountsToLay ( v . eventData , v ) ; END {A}DefaultUpdateCts ;"));
}

TEST_P(AlgorithmClassTest, FixedProcedureHeadingsHaveTheirFormalsAndMarks) {
  std::string joined = Split(Generated("AlgClass.m3")).joined;
  for (const char* heading : {
           "PROCEDURE {A}DefaultInit ( v : T ) : Algorithm . T <* LL = Pane.mu *> =",
           "PROCEDURE {A}DoIt ( lay : Formwell . T ; e : TEXT ; arg : REFANY ; <* UNUSED *> t : "
           "Pane . TimeStamp ) <* LL = Pane.mu *> =",
           "PROCEDURE {A}RefreshCts ( <* UNUSED *> lay : Formwell . T ; <* UNUSED *> e : TEXT ; "
           "arg : REFANY ; <* UNUSED *> t : Pane . TimeStamp ) <* LL = Pane.mu *> =",
           "END {A}RefreshCts ; PROCEDURE FromLay ( lay : Formwell . T ; alg : T ) "
           "<* LL = Pane.mu *> =",
           "END FromLay ; <* UNUSED *> PROCEDURE ToLay ( lay : Formwell . T ; alg : T ) "
           "<* LL = Pane.mu *> =",
           "END ToLay ; PROCEDURE CountsToLay ( lay : Formwell . T ; alg : T ) "
           "<* LL = Pane.mu *> =",
           "PROCEDURE {A}DefaultUpdateCts ( v : T ; reset : BOOLEAN ) <* LL = Pane.mu *> =",
           "PROCEDURE {A}DefaultSnapshot ( v : T ; wr : Wr . T ) RAISES { KinemaClass . Error } "
           "<* LL = Pane.mu *> =",
           "PROCEDURE {A}DefaultRestore ( v : T ; rd : Rd . T ) RAISES { KinemaClass . Error } "
           "<* LL = Pane.mu *> =",
       }) {
    EXPECT_THAT(joined, testing::HasSubstr(A(heading)));
  }
}

// The texts of the raised errors, and the steps they guard, in order.
TEST_P(AlgorithmClassTest, SnapshotAndRestoreRaiseTheirMessagesAroundEachStep) {
  std::string joined = Split(Generated("AlgClass.m3")).joined;
  // The saved form is a parenthesis, the panel's state, the supertype's state and a closing
  // parenthesis. A Formwell.Error keeps its message, which is added after "Lay error: "; other
  // exceptions from the panel get a fixed text. The supertype's call stands outside any TRY, so
  // its own errors pass through as they are.
  EXPECT_EQ(
      Body(joined, A("{A}DefaultSnapshot")),
      A("BEGIN TRY Wr . PutChar ( wr , '(' ) ; EXCEPT ELSE RAISE KinemaClass . Error ( "
        "\"{A}AlgClass.{A}DefaultSnapshot write error\" ) ; END ; "
        "IF v . eventData = NIL THEN RAISE KinemaClass . Error ( "
        "\"{A}AlgClass.{A}DefaultSnapshot: eventData not set!\" ) ; END ; "
        "TRY v . eventData . snapshot ( wr ) ; EXCEPT | Formwell . Error ( msg ) => "
        "RAISE KinemaClass . Error ( \"{A}AlgClass.{A}DefaultSnapshot Lay error: \" & msg ) ; "
        "ELSE RAISE KinemaClass . Error ( \"{A}AlgClass.{A}DefaultSnapshot error\" ) ; END ; "
        "Algorithm . T . snapshot ( v , wr ) ; "
        "TRY Wr . PutChar ( wr , ')' ) ; EXCEPT ELSE RAISE KinemaClass . Error ( "
        "\"{A}AlgClass.{A}DefaultSnapshot write error\" ) ; END ; "
        "END {A}DefaultSnapshot ;"));
  // Reads the parts in the order in which the snapshot writes them; a NIL reader returns before
  // anything is touched. Once the panel is restored, updateEventCounts(FALSE) writes the object's
  // present counts over the restored ones, and FromLay then takes the stop and wait settings from
  // the panel.
  EXPECT_EQ(Body(joined, A("{A}DefaultRestore")),
            A("BEGIN IF rd = NIL THEN RETURN END ; "
              "IF NOT KinemaUtil . EatChar ( rd , '(' ) THEN RAISE KinemaClass . Error ( "
              "\"{A}AlgClass.{A}DefaultRestore read error\" ) ; END ; "
              "IF v . eventData = NIL THEN RAISE KinemaClass . Error ( "
              "\"{A}AlgClass.{A}DefaultRestore: eventData not set!\" ) ; END ; "
              "TRY v . eventData . restore ( rd ) ; v . updateEventCounts ( FALSE ) ; "
              "FromLay ( v . eventData , v ) ; EXCEPT ELSE RAISE KinemaClass . Error ( "
              "\"{A}AlgClass.{A}DefaultRestore error\" ) ; END ; "
              "Algorithm . T . restore ( v , rd ) ; "
              "IF NOT KinemaUtil . EatChar ( rd , ')' ) THEN RAISE KinemaClass . Error ( "
              "\"{A}AlgClass.{A}DefaultRestore read error\" ) ; END ; "
              "END {A}DefaultRestore ;"));
}

// A minimal reader of the layout language: lists, atoms and quoted texts,
// with ";" comments to the end of the line.
class Layout {
 public:
  // The tree printed back with single blanks, or "error: ..." when the text
  // is no single well-balanced element.
  static std::string Canonical(std::string_view text) {
    // One call of Element reads the whole tree by recursion. Anything but blanks and comments
    // after it is an error, so "(A) (B)" is refused while "(A) ; note" passes.
    Layout layout(text);
    std::optional<std::string> element = layout.Element();
    if (!element) return "error: " + layout.error_;
    layout.SkipBlanks();
    if (layout.p_ != text.size()) return "error: text after the element";
    return *element;
  }

 private:
  explicit Layout(std::string_view text) : s_(text) {}

  // A comment ends before its newline, which the next turn skips as a blank. A tab is not a blank
  // here and would become part of an atom.
  void SkipBlanks() {
    while (p_ < s_.size()) {
      if (s_[p_] == ';') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else if (s_[p_] == ' ' || s_[p_] == '\n') {
        ++p_;
      } else {
        return;
      }
    }
  }

  std::optional<std::string> Element() {
    SkipBlanks();
    if (p_ >= s_.size()) return Fail("unexpected end");
    if (s_[p_] == '(') return List();
    if (s_[p_] == '"') return Quoted();
    // Reached only outside a list, since List stops at its own ")" before it asks for another
    // element.
    if (s_[p_] == ')') return Fail("unexpected ')'");
    std::size_t start = p_;
    // The character at start is none of the delimiters, because blanks, comments, parentheses and
    // quotes were dealt with above. So an atom has at least one character, and the loop in List
    // moves on with each element.
    while (p_ < s_.size() && std::string_view(" \n()\";").find(s_[p_]) == std::string_view::npos) {
      ++p_;
    }
    return std::string(s_.substr(start, p_ - start));
  }

  // Called with p_ at the opening parenthesis. List and Element call each other for nested lists,
  // and an error from an inner element goes straight up with its message kept.
  std::optional<std::string> List() {
    std::string text = "(";
    ++p_;
    for (SkipBlanks(); p_ < s_.size() && s_[p_] != ')'; SkipBlanks()) {
      std::optional<std::string> element = Element();
      if (!element) return std::nullopt;
      // The text holds only "(" before the first element, so the blank comes between elements and
      // an empty list prints as "()".
      text += (text.size() > 1 ? " " : "") + *element;
    }
    if (p_ >= s_.size()) return Fail("list not closed");
    ++p_;
    return text + ")";
  }

  // Returns the text with its quotes and escapes unchanged, so blanks inside it count in the
  // comparison. A backslash takes the next character along, which keeps \" from ending the text.
  std::optional<std::string> Quoted() {
    std::size_t start = p_++;
    while (p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\n') p_ += s_[p_] == '\\' ? 2 : 1;
    // A backslash as the last character moves p_ one past the end, so the bound must be tested
    // with >= before the character is read. A text that runs into a line break is refused too.
    if (p_ >= s_.size() || s_[p_] != '"') return Fail("text not closed");
    ++p_;
    return std::string(s_.substr(start, p_ - start));
  }

  // Returns the empty result, so that a caller can store the message and leave in one statement.
  std::optional<std::string> Fail(std::string message) {
    error_ = std::move(message);
    return std::nullopt;
  }

  // A view, not a copy: the source text must live until Canonical returns, which gives back a
  // string of its own.
  std::string_view s_;
  std::size_t p_ = 0;
  std::string error_;
};

// Rows differ only in their label and the names of their two controls. The starting values, TRUE
// and 1, agree with the defaults of stopAt and waitAt in the interface's record.
std::string PanelRow(std::string_view label, std::string_view stopName, std::string_view waitName) {
  return "(Shape (Height 16 + 0) (HBox (Fill) (Shape (Width + 0) (Text \"" + std::string(label) +
         "\")) (Boolean (Name " + std::string(stopName) +
         ") (Value TRUE) (Text \"\")) (Glue 10) (Shape (Width + 0) (Text \"Weight: \")) "
         "(Shape (Width 80) (Numeric (Name " +
         std::string(waitName) + ") (Value 1) (Min 0) (Max 100)))))";
}

TEST_P(AlgorithmClassTest, PanelHasTheCodeViewRowAndARowAndCounterPerOutputEvent) {
  std::string rows =
      "(VBox (Glue 6) " +
      PanelRow("Code View events:   Stop? ", "stopatCodeEvents", "waitatCodeEvents") + " (Glue 6)";
  std::string counters;
  for (const std::string& event : GetParam().outputEvents) {
    // For Swap this gives the label "Swap:   Stop? " and the controls stopAtSwap and waitAtSwap,
    // the names that the module's procedures look up.
    rows += " " + PanelRow(event + ":   Stop? ", "stopAt" + event, "waitAt" + event) + " (Glue 6)";
    // Each counter ends in a blank, as "(Glue 3)" always follows in the column. The Code View row
    // has no counter.
    counters += "(Glue 6) (HBox (Fill) (Shape (Width + 0) (Height 16) (Text (Name ctOf" + event +
                ") \"0\"))) ";
  }
  rows += ")";
  // All counters sit inside the button named eventCounts, to which the module attaches RefreshCts.
  // Without output events the button holds only the glue.
  std::string countsColumn =
      "(VBox (Glue 5) (Shape (Width + 0) (Height 16) (Text \"Cts:\")) "
      "(Button (Name eventCounts) (VBox " +
      counters + "(Glue 3))))";
  EXPECT_EQ(Layout::Canonical(Generated("EventData.lay")),
            "(VBox (Border (Pen 1) (Shape (Height 75 + Inf - 25) (Viewport (HBox (Glue 4 + Inf) " +
                rows + " (Glue 4) " + countsColumn + " (Fill) (Glue 4 + Inf))))))");
}

INSTANTIATE_TEST_SUITE_P(EventFiles, AlgorithmClassTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& param) {
                           // The name becomes the last part of the test's full name, so it must be
                           // unique and made of letters, digits and underscores.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tessel
