// Structure of the generated scripted views, 2-D and 3-D, on the token streams
// of their units; that every unit is well-formed for every fixture; and that
// the real program writes each view's two files, the same from a template
// directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ostream>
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

// What tells the two scripted views apart.
struct ViewKind {
  std::string name;  // of the test case
  // Followed by ".m3" or ".i3" this names the template, and after "SortFancy" it names the
  // generated unit: "ParloView" leads to ParloView.m3 and to the unit SortFancyParloView.
  std::string templatePrefix;
  // The supertype of the generated T, and also the name expected in the unit's imports where the
  // template has its last import line.
  std::string viewClass;
  std::string updateLock;  // the annotation of update-event procedures
  // When true, T has an extra object field and each event procedure guards its call of Invoke with
  // FieldDefined. When false, the event procedures call Invoke unconditionally and Invoke itself
  // asks the view's proxy.
  bool testsTheField;      // whether events are dropped unless the script object has them
  // As they stand in the template, in order and with the leading "$". The algorithm's view class
  // must come last, because the import test replaces the last entry by viewClass and only strips
  // the "$" from the others.
  std::vector<std::string> importLines;
  std::vector<std::string> procedures;  // the fixed ones, after the event procedures
  // From BEGIN to the final period, with the trailing blank that JoinedUnit leaves, since it is
  // compared with the very end of the unit.
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a parameter
// instead of the bytes of the struct.
void PrintTo(const ViewKind& kind, std::ostream* os) {
  *os << kind.name;
}

// The 2-D module registers itself through a RegisterView procedure of its own, so that procedure
// is listed and the body merely calls it.
const ViewKind kParlo = {
    "Parlo",
    "ParloView",
    "SortViewClass",
    "<* LL = Pane.mu *>",
    true,
    {"$Filter", "$Fmt", "$Parlo", "$ParloParse", "$ParloAnim", "$ParloBase", "$ParloUI",
     "$ParloValue", "$Rd", "$Rsrc", "$ParloSynWr", "$TextRd", "$TextWr", "$Thread", "$Pane",
     "$View", "$KinemaPanel", "$KFmt", "$#(_ALGNAME_)ViewClass"},
    {"RegisterView", "New", "Startrun", "ForkedStartrun", "ParseRd", "Invoke", "FieldDefined",
     "ReportError", "ReportException"},
    "BEGIN ParloSynWr . Setup ( ) ; ParloParse . PackageSetup ( ) ;"
    " ParloBase . PackageSetup ( ) ; ParloUI . PackageSetup ( ) ; ParloAnim . PackageSetup ( ) ;"
    " RegisterView ( ) ; END SortFancyParloView . "};

// The 3-D module has no RegisterView or FieldDefined; its body calls KinemaPanel . RegisterView
// directly and passes a sample object. ParseRd is nested inside Apply, but ProcedureNames lists it
// too, right after Apply, because headings count in textual order.
const ViewKind kParlo3D = {
    "Parlo3D",
    "Parlo3DView",
    "Sort3DViewClass",
    "<* LL.sup = Pane.mu *>",
    false,
    {"$Fmt",
     "$KFmt",
     "$Parlo",
     "$ParloParse",
     "$Parlo3D",
     "$ParloAnim",
     "$ParloBase",
     "$ParloUI",
     "$ParloValue",
     "$ParloView3D",
     "$ParloKinema3D",
     "$Rd",
     "$Rsrc",
     "$ParloSynWr",
     "$TextRd",
     "$TextWr",
     "$Thread",
     "$View",
     "$View3DProxy",
     "$KinemaPanel",
     "$ParloSrcLoc",
     "$ParloSynParse",
     "$ParloMetaParse",
     "$ParloPrint",
     "$ParloOnline",
     "$#(_ALGNAME_)3DViewClass"},
    {"Apply", "ParseRd", "New", "Startrun", "Invoke", "ReportError", "ReportException"},
    "BEGIN ParloSynWr . Setup ( ) ; ParloSrcLoc . PackageSetup ( ) ;"
    " ParloSynParse . PackageSetup ( ) ; ParloMetaParse . PackageSetup ( ) ; <* NOWARN *>"
    " Parlo . PackageSetup ( ) ; ParloParse . PackageSetup ( ) ; ParloPrint . PackageSetup ( ) ;"
    " ParloOnline . Setup ( ) ; ParloBase . PackageSetup ( ) ; ParloUI . PackageSetup ( ) ;"
    " ParloAnim . PackageSetup ( ) ; Parlo3D . PackageSetup ( ) ;"
    " ParloKinema3D . PackageSetup ( ) ;"
    " KinemaPanel . RegisterView ( New , \"Fancy.prl\" , \"Sort\" , sample := NEW ( T ) ) ;"
    " END SortFancyParlo3DView . "};

// The algorithm is "Sort" in every call, which fixes the names SortFancy..., Sort.evt and
// "Fancy.prl" in the expectations below. Only the view name and the events can vary.
std::string Generate(const std::string& templateName, std::string_view events = kViewEvents,
                     std::string_view viewName = "Fancy") {
  return GenerateBuiltin(templateName, events, "Sort", viewName);
}

// Holds only for units generated with the default view name of Generate; "Parlo3DView" gives
// "SortFancyParlo3DView".
std::string UnitName(const ViewKind& kind) {
  return "SortFancy" + kind.templatePrefix;
}

// Searched for in the raw generated text, never in the joined tokens, because comments are gone
// from those.
const std::string kNote =
    "(**************************************************************\n"
    " * NOTE: This file is generated automatically from the event\n"
    " * definition file Sort.evt.\n"
    " **************************************************************)\n";

class ParloViews : public testing::TestWithParam<ViewKind> {
 protected:
  // The three members are initialized in the order of their declaration, and each needs the one
  // before it: the kind selects the template, and the generated text is what gets joined.
  // Reordering them would read a member before it is set.
  const ViewKind& kind_ = GetParam();
  std::string generated_ = Generate(kind_.templatePrefix + ".m3");
  std::string joined_ = JoinedUnit(generated_);

  // The opening text is only a prefix, so "PROCEDURE Start" would also match Startrun. It finds
  // the event procedure because the event procedures precede the fixed ones and Piece takes the
  // first occurrence. The closing text ends in " ;", so "END Startrun ;" cannot close Start. A
  // missing procedure gives an empty string, which fails the comparison.
  std::string Procedure(const std::string& name) const {
    return Piece(joined_, "PROCEDURE " + name, "END " + name + " ;");
  }
};

// Works on a local text from the .i3 template, since the fixture's members hold the module. The
// title and the note are checked in the raw text, and the tokens prove that nothing is declared
// between the heading and the END.
TEST_P(ParloViews, InterfaceIsEmptyAndNamedAfterAlgorithmAndView) {
  std::string generated = Generate(kind_.templatePrefix + ".i3");
  EXPECT_TRUE(generated.starts_with("(* " + UnitName(kind_) + ".i3: ")) << generated;
  EXPECT_NE(generated.find(kNote), std::string::npos) << generated;
  EXPECT_EQ(JoinedUnit(generated),
            " INTERFACE " + UnitName(kind_) + " ; END " + UnitName(kind_) + " . ");
}

TEST_P(ParloViews, ImportLinesComeInOrderThenTheEventFileImports) {
  std::optional<std::string_view> text = TemplateBundle::Get().LookUp(kind_.templatePrefix + ".m3");
  // Stops the test here, as the optional is dereferenced below.
  ASSERT_TRUE(text);
  std::vector<std::string> expected = kind_.importLines;
  // TemplateImportLines also returns the line after the "$" lines, so this entry proves that the
  // placeholder for the event file's imports follows them directly.
  expected.push_back("#(_IMPORTS_)");
  EXPECT_EQ(TemplateImportLines(std::string(*text)), expected);

  EXPECT_TRUE(generated_.starts_with("(* " + UnitName(kind_) + ".m3: ")) << generated_;
  EXPECT_NE(generated_.find(kNote), std::string::npos);
  EXPECT_TRUE(
      joined_.starts_with(" <* PRAGMA LL *> MODULE " + UnitName(kind_) + " ; <* NOWARN *> IMPORT"))
      << joined_;
  Imports imports = ImportsOf(generated_);
  EXPECT_TRUE(imports.allNowarn);
  // Rect and TextConv come from the event fixture and are what the placeholder expands to. A
  // multiset makes a name imported twice fail, which a set would hide.
  std::multiset<std::string> names = {"Rect", "TextConv"};
  for (const std::string& line : kind_.importLines) {
    // "$Fmt" becomes "Fmt", but the last line still contains the algorithm placeholder, so
    // stripping its "$" would not give a real name; "$#(_ALGNAME_)ViewClass" has to appear as
    // "SortViewClass".
    names.insert(line == kind_.importLines.back() ? kind_.viewClass : line.substr(1));
  }
  EXPECT_EQ(imports.names, names);
}

// Each list of overrides is passed with a leading blank and no trailing one. An empty list then
// leaves its annotation standing alone with single blanks around it, as the joined tokens have it.
std::string Declaration(const ViewKind& kind, const std::string& outputOverrides,
                        const std::string& updateOverrides) {
  std::string fields = kind.testsTheField ? " object : Parlo . Val := NIL ;" : "";
  return "T = " + kind.viewClass + " . T BRANDED OBJECT" + fields +
         " env : Parlo . Env := NIL ; wr : TextWr . T := NIL ; swr : ParloSynWr . T := NIL ;"
         " parser : ParloParse . T := NIL ; OVERRIDES <* LL.sup < Pane.mu *> startrun := Startrun ;"
         " <* LL.sup < Pane.mu *>" +
         outputOverrides + " <* LL.sup = Pane.mu *>" + updateOverrides + " END ;";
}

// Puts the event procedures before the fixed ones, the order in which the module must declare
// them. Comparing the whole list also catches an additional procedure.
std::vector<std::string> ProceduresAround(const ViewKind& kind,
                                          const std::vector<std::string>& events) {
  std::vector<std::string> names = events;
  names.insert(names.end(), kind.procedures.begin(), kind.procedures.end());
  return names;
}

// Output events become oe overrides under the annotation that lets the caller hold only locks
// below Pane.mu, and update events become ue overrides under the one where Pane.mu is held. The
// procedure list confirms that each override has its procedure.
TEST_P(ParloViews, DeclaresTheViewNameTheFieldsAndTheOverridesUnderTheirAnnotations) {
  EXPECT_NE(joined_.find(" CONST ViewName = \"Fancy.prl\" ; TYPE "), std::string::npos) << joined_;
  EXPECT_EQ(Piece(joined_, "T =", "END ;"),
            Declaration(kind_, " oeStart := Start ; oeSwap := Swap ;",
                        " ueMark := Mark ; ueTick := Tick ;"));
  EXPECT_EQ(ProcedureNames(generated_), ProceduresAround(kind_, {"Start", "Swap", "Mark", "Tick"}));
  EXPECT_EQ(joined_.find("Pick"), std::string::npos) << "feedback events stay out";
}

TEST_P(ParloViews, WithoutOutputOrUpdateEventsOnlyStartrunIsOverridden) {
  // An event file with no events at all and one with only feedback events must give the same
  // declaration. Both annotations stay although no event override follows them.
  for (std::string_view events : {std::string_view(""), kFeedbackOnly}) {
    std::string generated = Generate(kind_.templatePrefix + ".m3", events);
    EXPECT_EQ(Piece(JoinedUnit(generated), "T =", "END ;"), Declaration(kind_, "", "")) << events;
    EXPECT_EQ(ProcedureNames(generated), ProceduresAround(kind_, {})) << events;
  }
}

// An event procedure's heading and its call of Invoke with the argument text.
std::string EventProcedure(const ViewKind& kind, const std::string& name,
                           const std::string& formals, const std::string& lock,
                           const std::string& argumentText) {
  // The argument expression starts with an empty text literal, so every formatted argument can be
  // appended with "&". With no arguments it is just that literal, and the call for Start reads
  // Invoke ( view , "Start" , "" ).
  std::string call = "Invoke ( view , \"" + name + "\" , \"\"" + argumentText + " ) ;";
  // For the 2-D view the guard sits in each event procedure and encloses the formatting too, so an
  // event that the script lacks costs no conversion of its arguments.
  std::string body = kind.testsTheField ? "IF FieldDefined ( view . object , \"" + name +
                                              "\" ) THEN " + call + " END ;"
                                        : call;
  return "PROCEDURE " + name + " ( view : T ; " + formals + ") " + lock + " = BEGIN " + body +
         " END " + name + " ;";
}

// At run time the pieces form the argument list of a script call: with i = 1 and j = 2, Swap
// passes "1,2," followed by the text of r, which Invoke turns into "view.Swap(1,2,...);".
TEST_P(ParloViews, EventsCallInvokeWithTheFormattedArgumentsJoinedByCommas) {
  const std::string output = "<* LL.sup < Pane.mu *>";
  // With no formals the semicolon after "view : T" is still generated, which Modula-3 permits.
  EXPECT_EQ(Procedure("Start"), EventProcedure(kind_, "Start", "", output, ""));
  // Formals end in a blank because the closing parenthesis is appended directly. The heading keeps
  // i and j grouped as one declaration, while the call formats them one by one.
  EXPECT_EQ(Procedure("Swap"),
            EventProcedure(kind_, "Swap", "i , j : CARDINAL ; READONLY r : Rect . T ", output,
                           " & Fmt . Int ( i ) & \",\" & Fmt . Int ( j ) & \",\""
                           " & Rect . ToText ( r )"));
  // The conversion differs by argument: label goes through TextConv . Encode, note is inserted as
  // it is in parentheses, n uses Fmt . Pad and the others Fmt . Int. The grouped a and b again
  // become two separate arguments.
  EXPECT_EQ(
      Procedure("Mark"),
      EventProcedure(kind_, "Mark",
                     "label : TEXT ; note : TEXT ; n : INTEGER ; READONLY a , b : INTEGER ;"
                     " c : INTEGER ",
                     kind_.updateLock,
                     " & TextConv . Encode ( label ) & \",\" & ( note ) & \",\" & Fmt . Pad ( n )"
                     " & \",\" & Fmt . Int ( a ) & \",\" & Fmt . Int ( b ) & \",\""
                     " & Fmt . Int ( c )"));
  EXPECT_EQ(Procedure("Tick"), EventProcedure(kind_, "Tick", "", kind_.updateLock, ""));
}

// With the empty argument text of Start, the expression is "view.Start();".
TEST_P(ParloViews, InvokeEvaluatesOneTermAndAssertsThatTheInputDoesNotEnd) {
  std::string declarations =
      "PROCEDURE Invoke ( view : T ; event , args : TEXT ) = VAR"
      " expression := \"view.\" & event & \"(\" & args & \");\" ;"
      " name := \"Kinema Event <\" & event & \">\" ;";
  // ReadFrom gets FALSE here but TRUE in ParseRd. The term is evaluated in the environment that
  // loading left in view . env, and EVAL discards its value, so only its effects count.
  std::string parse =
      "ParloParse . ReadFrom ( view . parser , name , TextRd . New ( expression ) , FALSE ) ;"
      " EVAL Parlo . EvalTerm ( ParloParse . ReadTerm ( view . parser ) , view . env ) ;";
  std::string handlers =
      " EXCEPT | ParloParse . Eof => <* ASSERT FALSE *>"
      " | ParloValue . Error ( packet ) => ReportError ( view , packet ) ;"
      " | ParloValue . Exception ( packet ) => ReportException ( view , packet ) ; END ;"
      " END Invoke ;";
  // The 3-D Invoke does the test that FieldDefined does for 2-D: without a proxy, or when the
  // proxy lacks the event, nothing is parsed and the event is silently dropped. The test stands
  // inside the TRY, so a script error or exception raised by it is reported, whereas FieldDefined
  // turns one into FALSE.
  std::string expected = kind_.testsTheField
                             ? declarations + " BEGIN TRY " + parse + handlers
                             : declarations +
                                   " proxy : Parlo . Val ; BEGIN TRY"
                                   " proxy := ParloView3D . ProxyOf ( view ) ;"
                                   " IF proxy # NIL AND Parlo . ObjectHas ( proxy , event ) THEN " +
                                   parse + " END ;" + handlers;
  EXPECT_EQ(Procedure("Invoke"), expected);
}

// The loop has no EXIT; the Eof exception is its normal end, and its empty handler falls through
// to the RETURN. Each phrase is evaluated in the environment that the previous one produced, so
// later phrases see earlier definitions. Script errors are not caught here but pass to the caller
// through the RAISES clause.
TEST_P(ParloViews, ParseRdEvaluatesEveryPhraseUpToTheEndOfInput) {
  EXPECT_EQ(Procedure("ParseRd"),
            "PROCEDURE ParseRd ( p : ParloParse . T ; name : TEXT ; rd : Rd . T ) : Parlo . Env"
            " RAISES { ParloValue . Error , ParloValue . Exception } ="
            " VAR env := Parlo . EmptyEnv ( ) ; BEGIN"
            " ParloParse . ReadFrom ( p , name , rd , TRUE ) ;"
            " TRY LOOP env := Parlo . EvalPhrase ( ParloParse . ReadPhrase ( p ) , env ) ; END ;"
            " EXCEPT | ParloParse . Eof => END ; RETURN env ; END ParseRd ;");
}

// The packet is printed to view . swr, which was created on top of view . wr, and the text is then
// taken from view . wr. Printing must therefore come before ToText, and both writers must exist
// before anything can be reported.
TEST_P(ParloViews, ReportersHandOnWhatTheScriptingSystemPrinted) {
  for (std::string what : {"Error", "Exception"}) {
    std::string name = "Report" + what;
    std::string heading = what == "Error" ? "Parlo error: " : "Parlo exception: ";
    EXPECT_EQ(Procedure(name), "PROCEDURE " + name + " ( view : T ; packet : ParloValue . " + what +
                                   "Packet ) = BEGIN Parlo . " + name +
                                   " ( view . swr , packet ) ; KinemaPanel . ReportError ( \"" +
                                   heading + "\" & TextWr . ToText ( view . wr ) ) ; END " + name +
                                   " ;");
  }
}

// Starting the expected ending with "END ReportException ;" proves that no procedure or
// declaration stands between the last reporter and the body.
TEST_P(ParloViews, ModuleBodySetsUpThePackagesInOrderAndRegistersUnderTheScriptName) {
  EXPECT_TRUE(joined_.ends_with(" END ReportException ; " + kind_.body)) << joined_;
  // A second view name shows that the script name follows the view, not the algorithm. The
  // searched text stops after "Sort" because the 2-D call ends there while the 3-D call goes on
  // with a sample, and it may stand in a procedure or in the body.
  std::string other = JoinedUnit(Generate(kind_.templatePrefix + ".m3", kViewEvents, "Gauges"));
  EXPECT_NE(other.find(" ViewName = \"Gauges.prl\" ;"), std::string::npos);
  EXPECT_NE(other.find(" KinemaPanel . RegisterView ( New , \"Gauges.prl\" , \"Sort\" "),
            std::string::npos);
}

// The kind's name becomes the suffix of the test name, so it must be unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TwoAndThreeD, ParloViews, testing::Values(kParlo, kParlo3D),
                         [](const auto& testCase) { return testCase.param.name; });

// One module's token stream, for the tests of what only that module has.
class ModuleOf : public testing::Test {
 protected:
  // Always generates with the default events and view name, so derived fixtures choose nothing but
  // the template.
  explicit ModuleOf(const std::string& templateName)
      : joined_(JoinedUnit(Generate(templateName))) {}

  std::string Procedure(const std::string& name) const {
    return Piece(joined_, "PROCEDURE " + name, "END " + name + " ;");
  }

  std::string joined_;
};

class ParloViewModule : public ModuleOf {
 protected:
  ParloViewModule() : ModuleOf("ParloView.m3") {}
};

// New only initializes the view; it creates no parser and reads no script. That happens when
// Startrun forks its closure, so a missing script is reported at a run and not at creation.
TEST_F(ParloViewModule, RegisterViewAndNewLeaveLoadingToStartrun) {
  EXPECT_EQ(Procedure("RegisterView"),
            "PROCEDURE RegisterView ( ) = BEGIN"
            " KinemaPanel . RegisterView ( New , \"Fancy.prl\" , \"Sort\" ) ; END RegisterView ;");
  EXPECT_EQ(Procedure("New"),
            "PROCEDURE New ( ) : View . T = BEGIN RETURN NEW ( T ) . init ( NIL ) ; END New ;");
}

// Startrun joins the thread as soon as it has forked it, so it returns only when loading is over.
// The thread does not run alongside its caller; what it gives is the larger stack, 24000 where the
// default is 3000.
TEST_F(ParloViewModule, StartrunWaitsForAClosureWithEightTimesTheDefaultStack) {
  // One unbroken piece, so the constant and the closure type must stand between New and Startrun
  // with nothing else there.
  EXPECT_NE(joined_.find(" END New ; CONST ParloStackSizeMultiplier = 8 ; TYPE"
                         " Closure = Thread . SizedClosure OBJECT view : T ;"
                         " OVERRIDES apply := ForkedStartrun ; END ; PROCEDURE Startrun "),
            std::string::npos)
      << joined_;
  EXPECT_EQ(Procedure("Startrun"),
            "PROCEDURE Startrun ( view : T ) <* LL.sup < Pane.mu *> = BEGIN"
            " EVAL Thread . Join ( Thread . Fork ( NEW ( Closure , view := view , stackSize :="
            " ParloStackSizeMultiplier * Thread . GetDefaultStackSize ( ) ) ) ) ; END Startrun ;");
}

// The window field's value, narrowed to its type, and what replaces the
// view's content.
std::string WindowOf(const std::string& field, const std::string& type) {
  // The cast decides which type the script's value must have before its window is read, so each
  // field name is paired with one type at the call.
  return "window := NARROW ( Parlo . ObjectSelect ( object , \"" + field + "\" ) , " + type +
         " ) . window ;";
}

TEST_F(ParloViewModule, ForkedStartrunLoadsTheScriptAndShowsTheFirstWindowField) {
  // The writers and the parser are made on the first run only and reused afterwards. The object is
  // reset to NIL before loading, so if the script then fails, FieldDefined answers FALSE and
  // events do not reach the object of the previous run.
  std::string setUp =
      "PROCEDURE ForkedStartrun ( cl : Closure ) : REFANY = VAR view := cl . view ;"
      " window : Pane . T ; BEGIN IF view . parser = NIL THEN view . wr := TextWr . New ( ) ;"
      " view . swr := ParloSynWr . New ( view . wr ) ;"
      " view . parser := ParloParse . New ( view . swr ) ; END ; view . object := NIL ;";
  std::string load =
      " TRY view . env := ParseRd ( view . parser , ViewName ,"
      " Rsrc . Open ( ViewName , KinemaPanel . GetPath ( ) ) ) ;"
      " TYPECASE Parlo . Lookup ( view . env , \"view\" ) OF | ParloValue . Obj ( object ) =>";
  // The order decides: a script with both graphpane and formwell shows the graph. With none of the
  // three, the procedure returns early and view . object stays NIL. The replacement takes Pane .
  // mu in the forked thread while Startrun waits, so a caller of Startrun that held this lock
  // would deadlock; hence its annotation LL.sup < Pane.mu. The object is stored last, once its
  // window is in place.
  std::string windows =
      " IF Parlo . ObjectHas ( object , \"graphpane\" ) THEN " +
      WindowOf("graphpane", "ParloAnim . Graph") +
      " ELSIF Parlo . ObjectHas ( object , \"rectspane\" ) THEN " +
      WindowOf("rectspane", "ParloAnim . Rects") +
      " ELSIF Parlo . ObjectHas ( object , \"formwell\" ) THEN " +
      WindowOf("formwell", "ParloUI . Form") +
      " ELSE KinemaPanel . ReportError ( \"cannot find 'graphpane', 'rectspane', or 'formwell'"
      " in '\" & ViewName & \"'\" ) ; RETURN NIL ; END ;"
      " LOCK Pane . mu DO EVAL Filter . Replace ( view , window ) ; END ;"
      " view . object := object ;";
  std::string notAnObject =
      " ELSE KinemaPanel . ReportError ( \"not an Parlo object in '\" & ViewName & \"'\" ) ;"
      " END ;";
  std::string handlers =
      " EXCEPT | Rsrc . NotFound =>"
      " KinemaPanel . ReportError ( \"cannot find '\" & ViewName & \"'\" ) ;"
      " | ParloValue . Error ( packet ) => ReportError ( view , packet ) ;"
      " | ParloValue . Exception ( packet ) => ReportException ( view , packet ) ; END ;"
      " RETURN NIL ; END ForkedStartrun ;";
  EXPECT_EQ(Procedure("ForkedStartrun"), setUp + load + windows + notAnObject + handlers);
}

// The NIL test comes first, and AND evaluates its right side only when the left is true, so
// ObjectHas never gets NIL. A script failure counts as an undefined field and is not reported.
TEST_F(ParloViewModule, FieldDefinedIsFalseForNoObjectAndOnScriptFailures) {
  EXPECT_EQ(Procedure("FieldDefined"),
            "PROCEDURE FieldDefined ( object : Parlo . Val ; event : TEXT ) : BOOLEAN = BEGIN"
            " TRY RETURN object # NIL AND Parlo . ObjectHas ( object , event ) ;"
            " EXCEPT | ParloValue . Error , ParloValue . Exception => RETURN FALSE ; END ;"
            " END FieldDefined ;");
}

class Parlo3DViewModule : public ModuleOf {
 protected:
  Parlo3DViewModule() : ModuleOf("Parlo3DView.m3") {}
};

// A fork of a closure for the view and the wait for it.
std::string ForkAndJoin(const std::string& stackSize) {
  // The stack size is spliced in as tokens and must be written with single blanks between them, as
  // in "2 * Thread . GetDefaultStackSize ( )".
  return "EVAL Thread . Join ( Thread . Fork ( NEW ( Closure , view := view , stackSize := " +
         stackSize + " ) ) ) ;";
}

TEST_F(Parlo3DViewModule, ApplyLoadsTheScriptAndPairsTheViewWithItsValue) {
  EXPECT_NE(joined_.find(" END Tick ; TYPE Closure = Thread . SizedClosure BRANDED OBJECT"
                         " view : T ; OVERRIDES apply := Apply ; END ; PROCEDURE Apply "),
            std::string::npos)
      << joined_;
  // ParseRd is declared inside Apply, before its variables. Its text is cut out and put into the
  // expectation, so this test pins down its place while its content is compared in the ParloViews
  // suite.
  std::string nested = Piece(joined_, "PROCEDURE ParseRd", "END ParseRd ;");
  // Unlike the 2-D loader, this one neither checks that "view" is an object nor replaces a window;
  // it hands the looked-up value to Pair. Invoke later asks ParloView3D for the view's proxy.
  EXPECT_EQ(Procedure("Apply"),
            "PROCEDURE Apply ( self : Closure ) : REFANY = " + nested +
                " VAR view := self . view ; BEGIN"
                " TRY view . env := ParseRd ( view . parser , ViewName ,"
                " Rsrc . Open ( ViewName , KinemaPanel . GetPath ( ) ) ) ;"
                " ParloView3D . Pair ( view , Parlo . Lookup ( view . env , \"view\" ) ) ;"
                " EXCEPT | Rsrc . NotFound =>"
                " KinemaPanel . ReportError ( \"cannot find '\" & ViewName & \"'\" ) ;"
                " | ParloValue . Error ( packet ) => ReportError ( view , packet ) ;"
                " | ParloValue . Exception ( packet ) => ReportException ( view , packet ) ;"
                " END ; RETURN NIL ; END Apply ;");
}

// The order matters: Apply reads with view . parser, so the writers and the parser come before the
// fork, and Invoke needs the environment that Apply sets, so it follows the Join. If the script
// has no New method, Invoke does nothing and the view is returned all the same.
TEST_F(Parlo3DViewModule, NewLoadsTheScriptOnceAndCallsItsNewMethod) {
  EXPECT_EQ(Procedure("New"),
            "PROCEDURE New ( ) : View . T = VAR view : T := NEW ( T ) . init ( \"Parlo3D View\" ) ;"
            " BEGIN view . wr := TextWr . New ( ) ; view . swr := ParloSynWr . New ( view . wr ) ;"
            " view . parser := ParloParse . New ( view . swr ) ; " +
                ForkAndJoin("Thread . GetDefaultStackSize ( )") +
                " Invoke ( view , \"New\" , \"\" ) ; RETURN view ; END New ;");
}

// Only the load is repeated; the parser and writers made in New are used again, and the script's
// New method is not called a second time.
TEST_F(Parlo3DViewModule, StartrunReloadsWithTwiceTheDefaultStack) {
  EXPECT_EQ(Procedure("Startrun"),
            "PROCEDURE Startrun ( view : T ) <* LL.sup < Pane.mu *> = BEGIN " +
                ForkAndJoin("2 * Thread . GetDefaultStackSize ( )") + " END Startrun ;");
  // These two names belong to the 2-D module, so finding either here would mean that its code had
  // slipped into this template.
  EXPECT_EQ(joined_.find("ParloStackSizeMultiplier"), std::string::npos);
  EXPECT_EQ(joined_.find("FieldDefined"), std::string::npos);
}

// Reads the template itself, since comments and spacing such as "NEW (T).init" are lost once a
// unit is split into tokens.
TEST(ParloViewTemplates, CommentTheOnlineSetupAndSpellTheThreeDCallsAsWritten) {
  std::optional<std::string_view> text = TemplateBundle::Get().LookUp("Parlo3DView.m3");
  ASSERT_TRUE(text);
  std::size_t setup = text->find("\n  ParloOnline.Setup();\n");
  ASSERT_NE(setup, std::string_view::npos);
  // Takes the nearest comment opening before the call, so the wanted words must stand between that
  // opening and the call, not in some earlier comment.
  std::size_t comment = text->rfind("(*", setup);
  EXPECT_NE(text->substr(comment, setup - comment).find("Really needed"), std::string::npos);
  EXPECT_NE(text->find("NEW (T).init (\"Parlo3D View\")"), std::string::npos);
  EXPECT_NE(text->find("Invoke (view, \"New\", \"\");"), std::string::npos);
}

}  // namespace
}  // namespace tessel
