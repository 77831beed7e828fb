// Structure of the generated 2-D and 3-D view classes, on their token streams.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Generated.h"
#include "Modula3Tokens.h"
#include "UnitText.h"
#include "ViewEvents.h"

namespace tessel {
namespace {

// Generates the view class interfaces and modules from the built-in templates and compares pieces
// of their token streams with the expected Modula-3 text. Two parameterized suites, one for the
// .i3 and one for the .m3 templates, run every test for the 2-D and the 3-D variant, whose
// differences are held in the case structs. Each test generates its own unit, so the tests share
// only constant tables and event fixtures and can run in any order. A final test reads the raw
// text instead, because the generation note is a comment and does not survive as tokens.
struct InterfaceCase {
  std::string_view templateName;
  std::string_view unit;
  // Serves three purposes: it is the qualifier of the supertype, a name expected among the
  // imports, and the suffix of the test name.
  std::string_view viewInterface;
};

void PrintTo(const InterfaceCase& c, std::ostream* os) {
  *os << c.templateName;
}

class ViewClassInterface : public testing::TestWithParam<InterfaceCase> {};

TEST_P(ViewClassInterface, DeclaresOneMethodPerOutputAndUpdateEventUnderTheirLocks) {
  const InterfaceCase& c = GetParam();
  std::string joined = JoinedUnit(GenerateBuiltin(c.templateName, kViewEvents));
  std::string unit(c.unit);
  std::string view(c.viewInterface);

  EXPECT_TRUE(joined.starts_with(" <* PRAGMA LL *> INTERFACE " + unit + " ; ")) << joined;
  EXPECT_TRUE(joined.ends_with(" END " + unit + " . ")) << joined;
  // Methods are grouped by kind, not by event: output events get the prefix oe and stand under LL
  // = {}, update events get ue and stand under LL = Pane.mu. Formals stay grouped, as in "i , j :
  // CARDINAL", whereas the module splits them.
  EXPECT_EQ(Piece(joined, "TYPE", "END ;"),
            "TYPE T <: Public ; Public = " + view +
                " . T OBJECT METHODS <* LL = {} *>"
                " oeStart ( ) RAISES { Thread . Alerted } ;"
                " oeSwap ( i , j : CARDINAL ; READONLY r : Rect . T ) RAISES { Thread . Alerted } ;"
                " <* LL = Pane.mu *>"
                " ueMark ( label : TEXT ; note : TEXT ; n : INTEGER ; READONLY a , b : INTEGER ;"
                " c : INTEGER ) RAISES { Thread . Alerted } ;"
                " ueTick ( ) RAISES { Thread . Alerted } ;"
                " END ;");
}

TEST_P(ViewClassInterface, ImportsThreadTheViewInterfaceAndTheEventFileImports) {
  const InterfaceCase& c = GetParam();
  Imports imports = ImportsOf(GenerateBuiltin(c.templateName, kViewEvents));
  // Thread is needed for the Thread . Alerted that every method raises; Rect and TextConv come
  // from the event fixture. As a multiset, the comparison also fails on a name imported twice.
  EXPECT_EQ(imports.names, (std::multiset<std::string>{"Thread", std::string(c.viewInterface),
                                                       "Rect", "TextConv"}));
  EXPECT_TRUE(imports.allNowarn);
}

TEST_P(ViewClassInterface, FeedbackEventsGetNoMethods) {
  std::string joined = JoinedUnit(GenerateBuiltin(GetParam().templateName, kFeedbackOnly));
  // Both annotations stay in place with no method after them, so an empty group is still valid
  // text between METHODS and END.
  EXPECT_EQ(Piece(joined, "METHODS", "END ;"), "METHODS <* LL = {} *> <* LL = Pane.mu *> END ;");
  EXPECT_EQ(joined.find("Pick"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    TwoAndThreeD, ViewClassInterface,
    testing::Values(InterfaceCase{"ViewClass.i3", "SortViewClass", "View"},
                    InterfaceCase{"ViewClass3D.i3", "Sort3DViewClass", "View3D"}),
    [](const auto& testCase) { return std::string(testCase.param.viewInterface); });

// Expected texts for one module template. The annotations differ between 2-D and 3-D and are
// stored as joined tokens, ready to be put together with the parts that both share.
struct ModuleCase {
  std::string_view templateName;
  std::string_view unit;
  std::multiset<std::string> imports;
  // Carries its own trailing blank because it may be empty; a blank added by the tests would then
  // appear twice.
  std::string_view compatAnnotation;  // before the isCompat override and on IsCompat, with a blank
  std::string_view outputAnnotation;
  std::string_view updateAnnotation;
  std::string_view isCompat;
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
  *os << c.templateName;
}

// The 2-D IsCompat looks only at the algorithm's type, so its view parameter is marked UNUSED. The
// 3-D one also asks the supertype's isCompat, so it uses the view and imports both View3D and
// ViewClass.
const ModuleCase kModuleCases[] = {
    {"ViewClass.m3",
     "SortViewClass",
     {"ViewClass", "KinemaClass", "SortAlgClass", "Rect", "TextConv"},
     "<* LL.sup = Pane.mu *> ",
     "<* LL.sup < Pane.mu *>",
     "<* LL.sup = Pane.mu *>",
     "PROCEDURE IsCompat ( <* UNUSED *> v : T ; alg : KinemaClass . T ) : BOOLEAN"
     " <* LL.sup = Pane.mu *> = BEGIN RETURN ISTYPE ( alg , SortAlgClass . T ) ; END IsCompat ;"},
    {"ViewClass3D.m3",
     "Sort3DViewClass",
     {"View3D", "ViewClass", "KinemaClass", "SortAlgClass", "Rect", "TextConv"},
     "",
     "<* LL = {} *>",
     "<* LL = Pane.mu *>",
     "PROCEDURE IsCompat ( v : T ; alg : KinemaClass . T ) : BOOLEAN = BEGIN"
     " RETURN ISTYPE ( alg , SortAlgClass . T ) AND View3D . T . isCompat ( v , alg ) ;"
     " END IsCompat ;"},
};

class ViewClassModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(ViewClassModule, OpensWithThePragmaAndImportsTheAlgorithmClass) {
  const ModuleCase& c = GetParam();
  std::string unit(c.unit);
  std::string generated = GenerateBuiltin(c.templateName, kViewEvents);
  std::string joined = JoinedUnit(generated);

  EXPECT_TRUE(joined.starts_with(" <* PRAGMA LL *> MODULE " + unit + " ; ")) << joined;
  // The module body is empty: a view class registers nothing and sets nothing up when it is
  // initialized.
  EXPECT_TRUE(joined.ends_with(" BEGIN END " + unit + " . ")) << joined;
  Imports imports = ImportsOf(generated);
  EXPECT_EQ(imports.names, c.imports);
  EXPECT_TRUE(imports.allNowarn);
}

TEST_P(ViewClassModule, RevealsTheOverridesInEventOrderWithTheirAnnotations) {
  const ModuleCase& c = GetParam();
  std::string joined = JoinedUnit(GenerateBuiltin(c.templateName, kViewEvents));
  // The interface shows T only as a subtype of Public, and the module completes it here. The
  // isCompat override comes first, then the output events and then the update events, each group
  // in the order of the event file.
  EXPECT_EQ(Piece(joined, "REVEAL", "END ;"),
            "REVEAL T = Public BRANDED OBJECT OVERRIDES " + std::string(c.compatAnnotation) +
                "isCompat := IsCompat ; " + std::string(c.outputAnnotation) +
                " oeStart := Start ; oeSwap := Swap ; " + std::string(c.updateAnnotation) +
                " ueMark := Mark ; ueTick := Tick ; END ;");
}

TEST_P(ViewClassModule, IsCompatAcceptsTheAlgorithmClass) {
  const ModuleCase& c = GetParam();
  std::string joined = JoinedUnit(GenerateBuiltin(c.templateName, kViewEvents));
  // ISTYPE also accepts subtypes of the algorithm class. In the 3-D variant it is tested first, so
  // the supertype's check runs only for an algorithm of the right class.
  EXPECT_EQ(Piece(joined, "PROCEDURE IsCompat", "END IsCompat ;"), c.isCompat);
}

TEST_P(ViewClassModule, DefaultProceduresLeaveTheEventUnhandledAndMarkEveryArgumentUnused) {
  const ModuleCase& c = GetParam();
  std::string generated = GenerateBuiltin(c.templateName, kViewEvents);
  std::string joined = JoinedUnit(generated);
  std::string body = " = BEGIN view . evtHandled := FALSE ; END ";
  std::string output(c.outputAnnotation);
  std::string update(c.updateAnnotation);

  EXPECT_EQ(ProcedureNames(generated),
            (std::vector<std::string>{"IsCompat", "Start", "Swap", "Mark", "Tick"}));
  EXPECT_EQ(Piece(joined, "PROCEDURE Start", "END Start ;"),
            "PROCEDURE Start ( view : T ) " + output + body + "Start ;");
  EXPECT_EQ(Piece(joined, "PROCEDURE Swap", "END Swap ;"),
            "PROCEDURE Swap ( view : T ; <* UNUSED *> i : CARDINAL ; <* UNUSED *> j : CARDINAL"
            " ; <* UNUSED *> READONLY r : Rect . T ) " +
                output + body + "Swap ;");
  // Splitting "READONLY a , b : INTEGER" has to repeat the mode as well, or b would become a plain
  // value parameter.
  EXPECT_EQ(Piece(joined, "PROCEDURE Mark", "END Mark ;"),
            "PROCEDURE Mark ( view : T ; <* UNUSED *> label : TEXT ; <* UNUSED *> note : TEXT"
            " ; <* UNUSED *> n : INTEGER ; <* UNUSED *> READONLY a : INTEGER"
            " ; <* UNUSED *> READONLY b : INTEGER ; <* UNUSED *> c : INTEGER ) " +
                update + body + "Mark ;");
  EXPECT_EQ(Piece(joined, "PROCEDURE Tick", "END Tick ;"),
            "PROCEDURE Tick ( view : T ) " + update + body + "Tick ;");
}

TEST_P(ViewClassModule, WithoutOutputOrUpdateEventsOnlyIsCompatRemains) {
  const ModuleCase& c = GetParam();
  // No events at all and feedback events alone must both leave an override list of isCompat
  // followed by the two bare annotations.
  for (std::string_view events : {std::string_view(""), kFeedbackOnly}) {
    std::string generated = GenerateBuiltin(c.templateName, events);
    EXPECT_EQ(Piece(JoinedUnit(generated), "OVERRIDES", "END ;"),
              "OVERRIDES " + std::string(c.compatAnnotation) + "isCompat := IsCompat ; " +
                  std::string(c.outputAnnotation) + " " + std::string(c.updateAnnotation) +
                  " END ;")
        << events;
    EXPECT_EQ(ProcedureNames(generated), std::vector<std::string>{"IsCompat"}) << events;
  }
}

// The unit name serves as test name because it has only letters and digits; a template name
// contains a period, which GoogleTest does not allow there.
INSTANTIATE_TEST_SUITE_P(TwoAndThreeD, ViewClassModule, testing::ValuesIn(kModuleCases),
                         [](const auto& testCase) { return std::string(testCase.param.unit); });

TEST(ViewClassTemplates, OpenWithTheGenerationNoteNamingTheEventFile) {
  for (std::string_view name :
       {"ViewClass.i3", "ViewClass.m3", "ViewClass3D.i3", "ViewClass3D.m3"}) {
    // Uses another algorithm name than the other tests, so that the last check can find a "Sort"
    // written into a template instead of being filled in.
    std::string generated = GenerateBuiltin(name, kViewEvents, "Heap");
    // Only the start of the title is compared, because the rest of it varies with the template.
    EXPECT_TRUE(generated.starts_with("(* Heap")) << name;
    EXPECT_NE(generated.find("\n * NOTE: This file is generated automatically from the event\n"
                             " * definition file Heap.evt.\n"),
              std::string::npos)
        << name;
    EXPECT_EQ(generated.find("Sort"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace tessel
