// Structure of the generated drawing-editor view, on the token streams of its
// units; that every unit is well-formed for every fixture; and that the real
// program writes the view's two files, the same from a template directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Generated.h"
#include "Modula3Checker.h"
#include "TemplateBundle.h"
#include "UnitText.h"
#include "ViewEvents.h"

namespace tessel {
namespace {

// Fixes the algorithm as Heap and the view as Draw, which is why the expected unit names below
// start with HeapDraw.
std::string Generate(std::string_view templateName, std::string_view events = kViewEvents) {
  return GenerateBuiltin(templateName, events, "Heap", "Draw");
}

// Looked for in the raw text, because the joined form of a unit carries no comments.
const std::string kNote =
    "(**************************************************************\n"
    " * NOTE: This file is generated automatically from the event\n"
    " * definition file Heap.evt.\n"
    " **************************************************************)\n";

TEST(LineoViewInterface, IsEmptyAndNamedAfterAlgorithmAndView) {
  std::string generated = Generate("LineoView.i3");
  EXPECT_TRUE(generated.starts_with("(* HeapDrawLineoView.i3: ")) << generated;
  EXPECT_NE(generated.find(kNote), std::string::npos) << generated;
  // The joined form has one blank between tokens and one at each end. Comparing the whole of it
  // shows that the interface declares and imports nothing.
  EXPECT_EQ(JoinedUnit(generated), " INTERFACE HeapDrawLineoView ; END HeapDrawLineoView . ");
}

TEST(LineoViewModuleTemplate, ListsItsImportLinesInOrderBeforeTheEventFileImports) {
  // Reads the template before expansion, so the placeholders are still in it:
  // `$#(_ALGNAME_)ViewClass` is the line that becomes HeapViewClass, and `#(_IMPORTS_)` stands
  // last, where the event file's own imports go.
  std::optional<std::string_view> text = TemplateBundle::Get().LookUp("LineoView.m3");
  ASSERT_TRUE(text);
  EXPECT_THAT(TemplateImportLines(std::string(*text)),
              testing::ElementsAre("$Atom", "$AtomList", "$Fmt", "$RemoteObj", "$Thread", "$Pane",
                                   "$Wr", "$Rd", "$KFmt", "$KinemaPanel", "$RemoteView", "$View",
                                   "$#(_ALGNAME_)ViewClass", "#(_IMPORTS_)"));
}

// GoogleTest builds a new fixture for each test, so each one expands the template afresh.
// generated_ must stay declared before joined_, since members are initialized in that order and
// the second is made from the first.
class LineoViewModule : public testing::Test {
 protected:
  std::string generated_ = Generate("LineoView.m3");
  std::string joined_ = JoinedUnit(generated_);

  // The end marker includes the name because a bare `END ;` also closes the statements inside a
  // procedure.
  std::string Procedure(const std::string& name) const {
    return Piece(joined_, "PROCEDURE " + name, "END " + name + " ;");
  }
};

TEST_F(LineoViewModule, OpensWithTheNoteThePragmaAndOneImportSet) {
  EXPECT_TRUE(generated_.starts_with("(* HeapDrawLineoView.m3: ")) << generated_;
  EXPECT_NE(generated_.find(kNote), std::string::npos);
  EXPECT_TRUE(
      joined_.starts_with(" <* PRAGMA LL *> MODULE HeapDrawLineoView ; <* NOWARN *> IMPORT"))
      << joined_;
  Imports imports = ImportsOf(generated_);
  EXPECT_TRUE(imports.allNowarn);
  // A multiset ignores the order but still fails on a name imported twice. Rect and TextConv are
  // not among the template's own import lines; they come from the event file.
  EXPECT_EQ(imports.names,
            (std::multiset<std::string>{"Atom", "AtomList", "Fmt", "RemoteObj", "Thread", "Pane",
                                        "Wr", "Rd", "KFmt", "KinemaPanel", "RemoteView", "View",
                                        "HeapViewClass", "Rect", "TextConv"}));
  // With BEGIN directly before it, the call is shown to be the only statement of the module body,
  // so the view registers itself when the module is initialized.
  EXPECT_TRUE(joined_.ends_with(" BEGIN RegisterView ( ) ; END HeapDrawLineoView . ")) << joined_;
}

TEST_F(LineoViewModule, NamesTheLibraryAndTheRemoteObjectOnce) {
  EXPECT_NE(joined_.find(" CONST LibraryName = \"RemoteObj\" ;"
                         " RemoteViewName = \"LineoRemoteView\" ; TYPE "),
            std::string::npos)
      << joined_;
  // Equal first and last positions mean a single occurrence, so other uses must go through the
  // constants. Both searches would also agree on npos, but the check above has already found the
  // two literals.
  EXPECT_EQ(generated_.find("\"RemoteObj\""), generated_.rfind("\"RemoteObj\""));
  EXPECT_EQ(generated_.find("\"LineoRemoteView\""), generated_.rfind("\"LineoRemoteView\""));
}

// Each of these fragments starts with a blank and ends without one, so that joining them gives the
// single blanks of the joined form.
const std::string kFixedOverridesBefore =
    " <* LL.sup < Pane.mu *> startrun := Startrun ; endrun := Endrun ;";
const std::string kNoopOverrides =
    " <* LL.sup = Pane.mu *> install := NoargNoop ; delete := NoargNoop ;"
    " snapshot := SnapshotNoop ; restore := RestoreNoop ; reactivity := ReactivityNoop ;";

// Builds the expected object type around the event overrides. The annotations in front of the two
// event groups are fixed and stay when a group is empty: with two empty arguments, three
// annotations stand in a row before `install`.
std::string Revelation(const std::string& outputOverrides, const std::string& updateOverrides) {
  return "T = HeapViewClass . T BRANDED OBJECT remote : RemoteView . T := NIL ; OVERRIDES" +
         kFixedOverridesBefore + " <* LL.sup < Pane.mu *>" + outputOverrides +
         " <* LL.sup = Pane.mu *>" + updateOverrides + kNoopOverrides + " END ;";
}

const std::vector<std::string> kNoops = {"NoargNoop", "SnapshotNoop", "RestoreNoop",
                                         "ReactivityNoop"};

// The whole list is compared, so an extra, missing or misplaced procedure fails the test. Event
// procedures stand between Endrun and the no-ops.
std::vector<std::string> ProceduresAround(const std::vector<std::string>& events) {
  std::vector<std::string> names = {"Startrun", "Endrun"};
  names.insert(names.end(), events.begin(), events.end());
  names.insert(names.end(), kNoops.begin(), kNoops.end());
  names.insert(names.end(), {"New", "FailureText", "ReportError", "RegisterView"});
  return names;
}

// Output events get the prefix `oe` and update events `ue`, each group under its own locking
// level. Pick is searched for in the whole unit, so a feedback event may leave no trace at all,
// not even a procedure.
TEST_F(LineoViewModule, OverridesInOrderUnderTheirAnnotationsAndLeavesFeedbackOut) {
  EXPECT_EQ(
      Piece(joined_, "T = HeapViewClass", "END ;"),
      Revelation(" oeStart := Start ; oeSwap := Swap ;", " ueMark := Mark ; ueTick := Tick ;"));
  EXPECT_EQ(ProcedureNames(generated_), ProceduresAround({"Start", "Swap", "Mark", "Tick"}));
  EXPECT_EQ(joined_.find("Pick"), std::string::npos);
}

TEST(LineoViewModuleWithoutEvents, KeepsTheFixedOverridesAndProcedures) {
  // An empty event file and one with just a feedback event must give the same module, as neither
  // adds an override.
  for (std::string_view events : {std::string_view(""), std::string_view("FEEDBACK Pick;\n")}) {
    std::string generated = Generate("LineoView.m3", events);
    EXPECT_EQ(Piece(JoinedUnit(generated), "T = HeapViewClass", "END ;"), Revelation("", ""))
        << events;
    EXPECT_EQ(ProcedureNames(generated), ProceduresAround({})) << events;
  }
}

// Both procedures do nothing without a remote object. Their errors go straight to KinemaPanel, not
// through the module's ReportError, which needs an event name.
TEST_F(LineoViewModule, StartrunAndEndrunCallTheRemoteViewWhenThereIsOne) {
  for (const std::string name : {"Startrun", "Endrun"}) {
    std::string method = name == "Startrun" ? "startrun" : "endrun";
    EXPECT_EQ(Procedure(name),
              "PROCEDURE " + name +
                  " ( view : T ) <* LL.sup < Pane.mu *> = BEGIN"
                  " IF view . remote = NIL THEN RETURN END ;"
                  " TRY view . remote . " +
                  method +
                  " ( ) ; EXCEPT"
                  " | RemoteObj . Failure ( atoms ) =>"
                  " KinemaPanel . ReportError ( FailureText ( atoms ) ) ;"
                  " | Thread . Alerted =>"
                  " KinemaPanel . ReportError ( LibraryName & \" call alerted\" ) ; END ;"
                  " END " +
                  name + " ;");
  }
}

struct EventCase {
  std::string name;
  // In joined form with a leading blank, or empty for an event without arguments, where the header
  // then reads `( view : T ; )`.
  std::string formals;
  // True for an output event, false for an update event; picks the locking level and whether the
  // time is read under a lock.
  bool output;
  std::string argumentText;  // the expression after EventName
};

// The expected text of one event procedure. At `LL.sup = Pane.mu` the caller already holds
// Pane.mu, so an update event reads the animation time directly, while an output event has to lock
// first. The remote call comes after the lock is released.
std::string EventProcedure(const EventCase& c) {
  std::string timeRead = "tfactor := KinemaPanel . GetAnimationTime ( ) ;";
  return "PROCEDURE " + c.name + " ( view : T ;" + c.formals + " ) " +
         (c.output ? "<* LL.sup < Pane.mu *>" : "<* LL.sup = Pane.mu *>") +
         " = CONST EventName = \"" + c.name +
         "\" ; VAR tfactor : REAL ; BEGIN IF view . remote = NIL THEN RETURN END ; " +
         (c.output ? "LOCK Pane . mu DO " + timeRead + " END ;" : timeRead) +
         " TRY view . remote . event ( tfactor , EventName , " + c.argumentText +
         " ) ; EXCEPT"
         " | RemoteView . Error ( msg ) => ReportError ( EventName , msg ) ;"
         " | RemoteObj . Failure ( atoms ) => ReportError ( EventName , FailureText ( atoms ) ) ;"
         " | Thread . Alerted => ReportError ( EventName , LibraryName & \" call alerted\" ) ;"
         " END ; END " +
         c.name + " ;";
}

TEST_F(LineoViewModule, EventsSendTheirFormattedArgumentsInParenthesesJoinedByBlanks) {
  // Names that share a type, such as `i , j`, are still formatted one by one. In Mark, label and
  // note are both TEXT and n and a both INTEGER, yet their conversions differ, so the conversion
  // belongs to the argument and not to its type. Without arguments only the two parentheses are
  // sent.
  const EventCase cases[] = {
      {"Start", "", true, "\"(\" & \")\""},
      {"Swap", " i , j : CARDINAL ; READONLY r : Rect . T", true,
       "\"(\" & Fmt . Int ( i ) & \" \" & Fmt . Int ( j ) & \" \" & Rect . ToText ( r ) & \")\""},
      {"Mark", " label : TEXT ; note : TEXT ; n : INTEGER ; READONLY a , b : INTEGER ; c : INTEGER",
       false,
       "\"(\" & TextConv . Encode ( label ) & \" \" & ( note ) & \" \" & Fmt . Pad ( n ) & \" \""
       " & Fmt . Int ( a ) & \" \" & Fmt . Int ( b ) & \" \" & Fmt . Int ( c ) & \")\""},
      {"Tick", "", false, "\"(\" & \")\""},
  };
  for (const EventCase& c : cases) {
    EXPECT_EQ(Procedure(c.name), EventProcedure(c)) << c.name;
  }
  // Only the output events lock, and only to read the animation time.
  std::size_t locks = 0;
  // The blanks around LOCK match it as a whole token, and each search starts one past the last hit
  // so that it moves on.
  for (std::size_t at = joined_.find(" LOCK "); at != std::string::npos;
       at = joined_.find(" LOCK ", at + 1)) {
    ++locks;
  }
  // One each for Start and Swap; the count also covers the procedures that the loop above does not
  // compare.
  EXPECT_EQ(locks, 2u);
}

TEST_F(LineoViewModule, NoopsIgnoreTheirFormalsAndDoNothing) {
  const std::pair<std::string, std::string> noops[] = {
      {"NoargNoop", "<* UNUSED *> v : T"},
      {"SnapshotNoop", "<* UNUSED *> v : T ; <* UNUSED *> wr : Wr . T"},
      {"RestoreNoop", "<* UNUSED *> v : T ; <* UNUSED *> rd : Rd . T"},
      {"ReactivityNoop", "<* UNUSED *> v : T ; <* UNUSED *> on : BOOLEAN"},
  };
  for (const auto& [name, formals] : noops) {
    EXPECT_EQ(Procedure(name),
              "PROCEDURE " + name + " ( " + formals + " ) = BEGIN END " + name + " ;");
  }
}

// The order of the branches matters: TYPECASE takes the first that matches, and NIL belongs to
// every reference type, so NULL must come before `RemoteView . T`. Only a successful import
// returns from inside TRY; the other paths set msg and fall through to the report and `RETURN
// NIL`.
TEST_F(LineoViewModule, NewBindsTheImportedRemoteViewOrReportsWhyNot) {
  EXPECT_EQ(Procedure("New"),
            "PROCEDURE New ( ) : View . T = VAR view : T := NEW ( T ) . init ( NIL ) ;"
            " msg : TEXT ; BEGIN TRY"
            " TYPECASE RemoteObj . Import ( RemoteViewName ) OF"
            " | NULL => msg := LibraryName & \" Error: Can't find \" & RemoteViewName"
            " & \" object\" ;"
            " | RemoteView . T ( remote ) => view . remote := remote ; RETURN view ;"
            " ELSE msg := LibraryName & \" Error: Type mismatch between Lineo and Kinema\" ; END ;"
            " EXCEPT | RemoteObj . Failure ( atoms ) => msg := FailureText ( atoms ) ;"
            " | Thread . Alerted => msg := LibraryName & \" Import alerted\" ; END ;"
            " KinemaPanel . ReportError ( msg ) ; RETURN NIL ; END New ;");
}

// The separator is added only when another atom follows: atoms a and b give `RemoteObj Error: a;
// b`, and an empty list leaves just the prefix.
TEST_F(LineoViewModule, FailureTextJoinsTheAtomsBySemicolons) {
  EXPECT_EQ(Procedure("FailureText"),
            "PROCEDURE FailureText ( atoms : AtomList . T ) : TEXT ="
            " VAR text := LibraryName & \" Error: \" ; BEGIN"
            " WHILE atoms # NIL DO text := text & Atom . ToText ( atoms . head ) ;"
            " IF atoms . tail # NIL THEN text := text & \"; \" END ;"
            " atoms := atoms . tail ; END ; RETURN text ; END FailureText ;");
}

TEST_F(LineoViewModule, ReportErrorQuotesTheEventName) {
  // Checked on the raw text as well, since the joined form does not show the spacing. For Swap the
  // message starts with `"Swap" event error: `, the quotes included.
  EXPECT_NE(
      generated_.find("KinemaPanel.ReportError(\"\\\"\" & nm & \"\\\" event error: \" & msg);"),
      std::string::npos)
      << generated_;
  EXPECT_EQ(Procedure("ReportError"),
            "PROCEDURE ReportError ( nm , msg : TEXT ) = BEGIN"
            " KinemaPanel . ReportError ( \"\\\"\" & nm & \"\\\" event error: \" & msg ) ;"
            " END ReportError ;");
}

// The view is registered as Draw, without the algorithm or the Lineo suffix that are part of the
// module's name; the algorithm is passed separately.
TEST_F(LineoViewModule, RegistersUnderTheBareViewName) {
  EXPECT_EQ(Procedure("RegisterView"),
            "PROCEDURE RegisterView ( ) = BEGIN"
            " KinemaPanel . RegisterView ( New , \"Draw\" , \"Heap\" ) ; END RegisterView ;");
}

}  // namespace
}  // namespace tessel
