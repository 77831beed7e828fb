// Structure of the generated data view and transcript view, on the token
// stream of the Modula-3 units and on the s-expression of the layout.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Generated.h"
#include "Modula3Tokens.h"
#include "UnitText.h"
#include "ViewEvents.h"

namespace tessel {
namespace {

const std::string kNote =
    "NOTE: This file is generated automatically from the event\n"
    " * definition file Heap.evt.\n";

TEST(DataView, InterfaceIsEmptyWithAHeaderCommentButNoNote) {
  std::string generated = GenerateBuiltin("DataView.i3", kViewEvents, "Heap");
  EXPECT_TRUE(generated.starts_with("(* HeapDataView.i3")) << generated;
  EXPECT_EQ(generated.find("NOTE"), std::string::npos);
  // JoinedUnit puts one blank between tokens and one at each end, so expected texts of a whole
  // unit begin and end with a blank. Comparing the whole unit makes an extra declaration or import
  // fail too.
  EXPECT_EQ(JoinedUnit(generated), " INTERFACE HeapDataView ; END HeapDataView . ");
}

TEST(DataView, ModuleRegistersTheGenericDataViewAndIgnoresTheEventFileImports) {
  std::string generated = GenerateBuiltin("DataView.m3", kViewEvents, "Heap");
  EXPECT_NE(generated.find(kNote), std::string::npos);
  EXPECT_EQ(JoinedUnit(generated),
            " MODULE HeapDataView ; IMPORT KinemaDataView , KinemaPanel ; BEGIN"
            " KinemaPanel . RegisterView ( KinemaDataView . New , \"Heap Data View\" , \"Heap\" ) ;"
            " END HeapDataView . ");
}

TEST(TranscriptViewInterface, DeclaresInitUnderThePaneLockAndImportsOnlyTheViewClass) {
  std::string generated = GenerateBuiltin("TranscriptView.i3", kViewEvents, "Heap");
  EXPECT_NE(generated.find(kNote), std::string::npos);
  EXPECT_EQ(JoinedUnit(generated),
            " <* PRAGMA LL *> INTERFACE HeapTranscriptView ; IMPORT HeapViewClass ;"
            " TYPE T <: Public ; Public = HeapViewClass . T OBJECT METHODS"
            " <* LL = Pane.mu *> init ( ) : T ; END ; END HeapTranscriptView . ");
}

// The order counts, since Revelation joins these into one text that is compared whole. Each entry
// is spelled as JoinedUnit spells it, with blanks around the tokens.
const std::vector<std::string> kFixedOverrides = {"init := TViewInit ;",
                                                  "install := TViewInstall ;",
                                                  "delete := TViewDelete ;",
                                                  "snapshot := TViewSnapshot ;",
                                                  "restore := TViewRestore ;",
                                                  "config := TViewConfig ;",
                                                  "reactivity := TViewReactivity ;",
                                                  "startrun := TViewStartrun ;",
                                                  "endrun := TViewEndrun ;"};

// Builds the expected REVEAL declaration in joined form: the fields, the fixed overrides, then
// those of the events. With no event overrides, END follows the override of endrun directly.
std::string Revelation(const std::vector<std::string>& eventOverrides) {
  std::string text =
      "REVEAL T = Public BRANDED OBJECT lay : Formwell . T := NIL ;"
      " te : TextEditPane . T := NIL ; OVERRIDES";
  for (const std::string& o : kFixedOverrides) text += " " + o;
  for (const std::string& o : eventOverrides) text += " " + o;
  return text + " END ;";
}

// One more name than there are fixed overrides: Clear overrides no method but is attached to the
// form's "clear" button by TViewInstall.
const std::vector<std::string> kFixedProceduresBeforeEvents = {
    "TViewInit",    "Clear",       "TViewInstall",    "TViewDelete",   "TViewSnapshot",
    "TViewRestore", "TViewConfig", "TViewReactivity", "TViewStartrun", "TViewEndrun"};
const std::vector<std::string> kFixedProceduresAfterEvents = {"TViewKTrace", "TViewTrace",
                                                              "TViewNew"};

// Gives the names in the order of their declaration in the module. For {"Start"} that is the ten
// fixed ones, Start, then the last three, fourteen in all; for an empty list it is the thirteen
// fixed ones.
std::vector<std::string> ProceduresAround(const std::vector<std::string>& events) {
  std::vector<std::string> names = kFixedProceduresBeforeEvents;
  names.insert(names.end(), events.begin(), events.end());
  names.insert(names.end(), kFixedProceduresAfterEvents.begin(), kFixedProceduresAfterEvents.end());
  return names;
}

class TranscriptViewModule : public testing::Test {
 protected:
  std::string generated_ = GenerateBuiltin("TranscriptView.m3", kViewEvents, "Heap");
  // Must stay declared after generated_, because members are initialized in the order of their
  // declaration and this one reads the other.
  std::string joined_ = JoinedUnit(generated_);
};

TEST_F(TranscriptViewModule, ImportsTheFixedSetAndTheEventFileImportsThenDeclaresFatal) {
  EXPECT_NE(generated_.find(kNote), std::string::npos);
  EXPECT_TRUE(
      joined_.starts_with(" <* PRAGMA LL *> MODULE HeapTranscriptView ; <* NOWARN *> IMPORT"))
      << joined_;
  // A multiset, so that an interface imported twice fails, while the order of the imports is left
  // open. Rect and TextConv are needed by the calls that print arguments of Swap and Mark.
  EXPECT_EQ(ImportsOf(generated_).names,
            (std::multiset<std::string>{"KFmt", "Fmt", "Formwell", "Rd", "Filter", "TextEditPane",
                                        "TextPort", "Pane", "View", "Wr", "KinemaClass",
                                        "KinemaPanel", "HeapViewClass", "Rect", "TextConv"}));
  EXPECT_NE(joined_.find(" ; <* FATAL Formwell.Error, Formwell.Unimplemented *> REVEAL "),
            std::string::npos);
}

TEST_F(TranscriptViewModule, RevealsTheFieldsTheNineOverridesThenTheEventOverrides) {
  // Piece keeps both of its end marks, so the expected text holds them as well. An override joins
  // a prefix to the event's name, oe for Start and Swap and ue for Mark and Tick, while the
  // procedure bears the plain name.
  EXPECT_EQ(Piece(joined_, "REVEAL", "END ;"),
            Revelation({"oeStart := Start ;", "oeSwap := Swap ;", "ueMark := Mark ;",
                        "ueTick := Tick ;"}));
  EXPECT_EQ(ProcedureNames(generated_), ProceduresAround({"Start", "Swap", "Mark", "Tick"}));
  EXPECT_EQ(joined_.find("Pick"), std::string::npos) << "feedback events stay out";
}

TEST_F(TranscriptViewModule, FixedProceduresTraceThenCallTheSupertype) {
  // Each entry is the text between a procedure's name and its closing END. The order of statements
  // matters here: TViewInit traces while lay is still NIL, so TViewKTrace tests for NIL first, and
  // AND then skips the call of GetBoolean. TViewInstall sets lay and te before it traces.
  // TViewTrace has no such test, so it needs an installed view.
  const std::pair<std::string, std::string> procedures[] = {
      {"TViewInit",
       "( view : T ) : T <* LL = Pane.mu *> = BEGIN TViewKTrace ( view , \"init\" ) ;"
       " RETURN HeapViewClass . T . init ( view , NIL ) ;"},
      {"Clear",
       "( <* UNUSED *> lay : Formwell . T ; <* UNUSED *> name : TEXT ; cl : REFANY ;"
       " <* UNUSED *> time : Pane . TimeStamp ) = BEGIN"
       " TextPort . SetText ( NARROW ( cl , T ) . te . tp , \"\" ) ;"},
      {"TViewInstall",
       "( view : T ) <* LL = Pane.mu *> = BEGIN"
       " view . lay := KinemaPanel . NewForm ( \"HeapTranscriptView.lay\" ) ;"
       " view . te := Formwell . GetPane ( view . lay , \"transcript\" ) ;"
       " TViewKTrace ( view , \"install\" ) ;"
       " Formwell . AttachProc ( view . lay , \"clear\" , Clear , view ) ;"
       " EVAL Filter . Replace ( view , view . lay ) ; HeapViewClass . T . install ( view ) ;"},
      {"TViewDelete",
       "( view : T ) <* LL = Pane.mu *> = BEGIN TViewKTrace ( view , \"delete\" ) ;"
       " HeapViewClass . T . delete ( view ) ;"},
      {"TViewSnapshot",
       "( view : T ; wr : Wr . T ) RAISES { KinemaClass . Error } <* LL = Pane.mu *> = BEGIN"
       " TViewKTrace ( view , \"snapshot\" ) ; HeapViewClass . T . snapshot ( view , wr ) ;"},
      {"TViewRestore",
       "( view : T ; rd : Rd . T ) RAISES { KinemaClass . Error } <* LL = Pane.mu *> = BEGIN"
       " TViewKTrace ( view , \"restore\" ) ; HeapViewClass . T . restore ( view , rd ) ;"},
      {"TViewConfig",
       "( view : T ; state : KinemaClass . StateChange ; o : KinemaClass . T )"
       " <* LL = Pane.mu *> = BEGIN TViewKTrace ( view , \"config\" ) ;"
       " HeapViewClass . T . config ( view , state , o ) ;"},
      {"TViewReactivity",
       "( view : T ; <* UNUSED *> on : BOOLEAN ) <* LL = Pane.mu *> = BEGIN"
       " TViewKTrace ( view , \"reactivity\" ) ;"
       " HeapViewClass . T . reactivity ( view , TRUE ) ;"},
      {"TViewStartrun",
       "( view : T ) <* LL = {} *> = BEGIN TViewKTrace ( view , \"startrun\" ) ;"
       " HeapViewClass . T . startrun ( view ) ;"},
      {"TViewEndrun",
       "( view : T ) <* LL = {} *> = BEGIN TViewKTrace ( view , \"endrun\" ) ;"
       " HeapViewClass . T . endrun ( view ) ;"},
      {"TViewKTrace",
       "( view : T ; t : TEXT ) = BEGIN"
       " IF view . lay # NIL AND Formwell . GetBoolean ( view . lay , \"kinema\" ) THEN"
       " TextPort . PutText ( view . te . tp , \"**kinema:  \" & t & \"\\n\" ) ;"
       " TextPort . Normalize ( view . te . tp , LAST ( INTEGER ) ) ; END ;"},
      {"TViewTrace",
       "( view : T ; t : TEXT ) = BEGIN"
       " TextPort . PutText ( view . te . tp , \"--event: \" & t & \"\\n\" ) ;"
       " TextPort . Normalize ( view . te . tp , LAST ( INTEGER ) ) ;"},
      {"TViewNew", "( ) : View . T = BEGIN RETURN NEW ( T ) . init ( ) ;"},
  };
  for (const auto& [name, rest] : procedures) {
    // The end mark carries the procedure's name, so an inner "END ;", such as the one that closes
    // the IF in TViewKTrace, does not cut the piece short.
    EXPECT_EQ(Piece(joined_, "PROCEDURE " + name, "END " + name + " ;"),
              "PROCEDURE " + name + " " + rest + " END " + name + " ;");
  }
  // Checked on the raw text, as the joined form would look the same whether or not a blank
  // followed the parenthesis.
  for (std::string_view formal : {"(<* UNUSED *> lay", "<* UNUSED *> name", "<* UNUSED *> time"}) {
    EXPECT_NE(generated_.find(formal), std::string::npos) << "Clear spells " << formal;
  }
}

// The switch tests of an event procedure around the two trace calls.
std::string EventLines(std::string_view name, std::string_view argumentsExpression) {
  // A std::string, because a string_view cannot be joined to a literal with +. The arguments
  // expression must be empty or begin with " & ", since it directly follows a closed Modula-3
  // literal. For Start without arguments the two traces are "Start ..." with args off and "Start "
  // with it on.
  std::string event(name);
  return "IF Formwell . GetBoolean ( view . lay , \"alg\" ) THEN"
         " IF NOT Formwell . GetBoolean ( view . lay , \"args\" ) THEN"
         " TViewTrace ( view , \"" +
         event + " ...\" ) ; ELSE TViewTrace ( view , \"" + event + " \"" +
         std::string(argumentsExpression) + " ) ; END ; END ;";
}

TEST_F(TranscriptViewModule, OutputEventsLockThePaneAndJoinTheFormattedArgumentsByBlanks) {
  EXPECT_EQ(Piece(joined_, "PROCEDURE Start", "END Start ;"),
            "PROCEDURE Start ( view : T ; ) <* LL = {} *> = BEGIN LOCK Pane . mu DO " +
                EventLines("Start", "") + " END ; END Start ;");
  // Names that share one type are still formatted one by one. The event's literal already ends in
  // a blank, so separators stand only between arguments: i = 3 and j = 5 give "Swap 3 5 " followed
  // by the text of r.
  EXPECT_EQ(Piece(joined_, "PROCEDURE Swap", "END Swap ;"),
            "PROCEDURE Swap ( view : T ; i , j : CARDINAL ; READONLY r : Rect . T ) <* LL = {} *>"
            " = BEGIN LOCK Pane . mu DO " +
                EventLines("Swap",
                           " & Fmt . Int ( i ) & \" \" & Fmt . Int ( j ) & \" \""
                           " & Rect . ToText ( r )") +
                " END ; END Swap ;");
}

TEST_F(TranscriptViewModule, UpdateEventsRunUnderTheCallersLock) {
  EXPECT_EQ(
      Piece(joined_, "PROCEDURE Mark", "END Mark ;"),
      "PROCEDURE Mark ( view : T ; label : TEXT ; note : TEXT ; n : INTEGER ;"
      " READONLY a , b : INTEGER ; c : INTEGER ) <* LL = Pane.mu *> = BEGIN " +
          EventLines(
              "Mark",
              " & TextConv . Encode ( label ) & \" \" & ( note ) & \" \" & Fmt . Pad ( n )"
              " & \" \" & Fmt . Int ( a ) & \" \" & Fmt . Int ( b ) & \" \" & Fmt . Int ( c )") +
          " END Mark ;");
}

TEST_F(TranscriptViewModule, BodyRegistersTheTranscriptView) {
  // Matching the end of the unit shows that TViewNew is the last procedure and that the
  // registration is the body's only statement. TViewNew is passed as a procedure, not called.
  EXPECT_TRUE(
      joined_.ends_with(" END TViewNew ; BEGIN KinemaPanel . RegisterView ( TViewNew ,"
                        " \"Heap Transcript View\" , \"Heap\" ) ; END HeapTranscriptView . "))
      << joined_;
}

TEST(TranscriptViewModuleWithoutEvents, KeepsOnlyTheFixedOverridesAndProcedures) {
  // The empty text is spelled as a string_view because a braced list in a range for needs elements
  // of one type.
  for (std::string_view events : {std::string_view(""), kFeedbackOnly}) {
    std::string generated = GenerateBuiltin("TranscriptView.m3", events, "Heap");
    EXPECT_EQ(Piece(JoinedUnit(generated), "REVEAL", "END ;"), Revelation({})) << events;
    EXPECT_EQ(ProcedureNames(generated), ProceduresAround({})) << events;
  }
}

// The layout without its comment lines, with every run of white space made one
// blank and none just inside parentheses.
std::string LayoutTree(std::string_view lay) {
  std::istringstream lines{std::string(lay)};
  std::string tree;
  for (std::string line; std::getline(lines, line);) {
    // Only a semicolon in the first column marks a comment line here. The added blank keeps the
    // last word of a line apart from the first word of the next.
    if (!line.starts_with(";")) tree += line + " ";
  }
  std::string folded;
  for (char c : tree) {
    bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    // Drops leading blanks, repeated blanks and those after an opening parenthesis. The text
    // "(VBox   ( Rim ) " becomes "(VBox (Rim) ", and the final blank goes after the loop. Quoted
    // strings are folded like the rest.
    if (blank && (folded.empty() || folded.back() == ' ' || folded.back() == '(')) continue;
    // Removing one blank is enough, since a run has already been folded to a single one.
    if (c == ')' && !folded.empty() && folded.back() == ' ') folded.pop_back();
    folded += blank ? ' ' : c;
  }
  if (!folded.empty() && folded.back() == ' ') folded.pop_back();
  return folded;
}

TEST(TranscriptViewLayout, IsOneFormForEveryAlgorithm) {
  // The names clear, alg, kinema, args and transcript are those that the generated module looks up
  // in the form, so a change to one must be made in both templates. The initial values show events
  // with their arguments and leave the kinema trace off.
  const std::string expected =
      "(VBox"
      " (Rim (Pen 2) (HBox"
      " (VBox (Glue 4) (Shape (Height + Inf) (Button (Name clear) (Text \"CLEAR\"))) (Glue 4))"
      " (Glue 4)"
      " (VBox"
      " (Boolean (Name alg) (Value TRUE) (Text (Align Left) \"Algorithm events\"))"
      " (Boolean (Name kinema) (Value FALSE) (Text (Align Left) \"Kinema events\"))"
      " (Boolean (Name args) (Value TRUE) (Text (Align Left) \"Display args to events\")))"
      " (Fill)))"
      " (Bar 1)"
      " (Shape (Shadow 0) (Height 200 + Inf) (TextEdit (Name transcript) (ReadOnly))))";
  std::string generated = GenerateBuiltin("TranscriptView.lay", kViewEvents, "Heap");
  EXPECT_EQ(LayoutTree(generated), expected);
  // An empty event file gives the same text byte for byte, so nothing in the layout depends on the
  // events.
  EXPECT_EQ(GenerateBuiltin("TranscriptView.lay", "", "Heap"), generated);
  // The generation note holds the only placeholder.
  EXPECT_TRUE(generated.starts_with("; The layout of the transcript view")) << generated;
  std::string forSort = generated;
  // Replaces the first "Heap.evt" alone, so the comparison below fails if the algorithm's name
  // appears anywhere else. If the name were absent, replace would throw out_of_range.
  forSort.replace(forSort.find("Heap.evt"), 8, "Sort.evt");
  EXPECT_EQ(GenerateBuiltin("TranscriptView.lay", "", "Sort"), forSort);
  EXPECT_NE(generated.find("\n; NOTE: This file is generated automatically from the event\n"
                           "; definition file Heap.evt.\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tessel
