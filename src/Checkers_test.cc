/*
 * Holds the Modula-3 checker and the layout checker to exact verdicts: sound text must give no
 * fault, and broken text must give one fault with the right line and wording. Two large sample
 * units serve twice, first as text to accept and then as the base for a table of single edits,
 * each of which must be refused. Smaller tests cover tokens, operators, recorded scopes and a
 * module checked against its interface. The last group builds texts nested exactly to the limit,
 * one level past it and far past it, running the accepted depth on a small stack.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "LayoutChecker.h"
#include "Modula3Checker.h"
#include "Modula3Tokens.h"
#include "NestingLimit.h"
#include "Repeat.h"
#include "SmallStack.h"

namespace tessel {
namespace {

// The checkers' faults as "line N: what", the form that the tables write.
std::optional<std::string> ShownFault(const std::optional<UnitFault>& fault) {
  // No fault stays an absent value, so the tests check acceptance by comparing with std::nullopt
  // and cannot confuse it with a fault whose text is empty.
  if (!fault) return std::nullopt;
  return Shown(*fault);
}
// exported is the text of the interface that the module implements. Tests that check a unit by
// itself leave it out.
std::optional<std::string> Modula3Fault(std::string_view unit, std::string_view exported = {}) {
  return ShownFault(m3::CheckModula3(unit, exported));
}
std::optional<std::string> LayoutFault(std::string_view lay) {
  return ShownFault(CheckLayout(lay));
}

using testing::Eq;
using testing::Optional;

constexpr std::string_view kInterface = R"m3((* Shapes.i3: declarations of every kind. *)
<* PRAGMA LL *>
INTERFACE Shapes;

<*NOWARN*> IMPORT Thread, Wr, Algorithm, AlgorithmClass;
FROM Fmt IMPORT Int, Real;
IMPORT Text AS Txt;

CONST
  Limit = 10;
  Title: TEXT = "shapes \"all\"\n";
  Mask = 16_FF;
  Scale = 1.5E-3;

TYPE
  Color = {Red, Green, Blue};
  Colors = SET OF Color;
  Index = [0 .. Limit - 1];
  Grid = ARRAY Index, Index OF BOOLEAN;
  Keys = REF ARRAY OF INTEGER;
  Point = RECORD
    x, y: INTEGER := 0;
    <*UNUSED*> tag: TEXT;
  END;
  Visit = PROCEDURE (READONLY p: Point; VAR n: CARDINAL): BOOLEAN RAISES ANY;
  Cell = BRANDED "Shapes.Cell" REF RECORD next: Cell END;
  Byte = BITS 8 FOR [0 .. 255];
  Raw = UNTRACED REF INTEGER;
  T <: Public;
  Public = Algorithm.T OBJECT
    count: CARDINAL := 0;
    keys: REF ARRAY OF INTEGER := NIL;
  METHODS
    <* LL = Pane.mu *>
    init (n: INTEGER := 1): T;
    draw (VALUE w: Wr.T; <*UNUSED*> READONLY p: Point) RAISES {Thread.Alerted, Wr.Failure};
    reset () := NIL;
  END;
  Shape = T BRANDED OBJECT METHODS area (): REAL; END;
  Anything = ROOT;

EXCEPTION
  Failure(TEXT);
  Done;

VAR
  origin: Point;
  visits := 0;

PROCEDURE New (n: INTEGER): T;
<* LL = {} *>

PROCEDURE Walk (v: Visit; ) RAISES {Failure};
<* LL.sup < Pane.mu *>

REVEAL
  Algorithm.T <: AlgorithmClass.T;

END Shapes.
)m3";

// Rows of kMutations edit this text too, and some of their fragments run over line ends, so
// indentation and line breaks are part of what they match. One message names a fixed line, 22, for
// the formals of Init.
constexpr std::string_view kModule = R"m3((* Shapes.m3: statements and expressions of every kind. *)
<* PRAGMA LL *>
MODULE Shapes EXPORTS Shapes, Main;

<*NOWARN*> IMPORT Thread, Wr, Fmt, Pane;

<* FATAL Wr.Failure, Thread.Alerted *>

REVEAL
  T = Public BRANDED OBJECT
    mu: MUTEX;
  OVERRIDES
    <* LL = Pane.mu *>
    init := Init;
    draw := Draw;
  END;

TYPE
  Closure = Thread.Closure OBJECT view: T OVERRIDES apply := Apply END;
  Args = BRANDED REF RECORD i, j: INTEGER END;

PROCEDURE Init (self: T; n: INTEGER): T <* LL = Pane.mu *> =
  VAR i := 0;
  BEGIN
    WHILE i < n AND NOT FALSE DO INC(i) END;
    REPEAT DEC(i, 2) UNTIL i <= 0 OR i # 5;
    FOR k := 1 TO 10 BY 2 DO
      IF k MOD 3 = 0 THEN
        EXIT
      ELSIF k > 7 THEN
        self.count := self.count + k * 2 - k DIV 2
      ELSE
        <* ASSERT k >= 1 *>
      END
    END;
    LOOP
      IF i >= n THEN EXIT END;
      INC(i);
    END;
    CASE i OF
    | 0 => i := 1
    | 1, 2 .. 4 => i := -i
    ELSE
    END;
    RETURN self;
  END Init;

PROCEDURE Draw (self: T; w: Wr.T; <*UNUSED*> READONLY p: Point) RAISES {Thread.Alerted} =
  BEGIN
    LOCK self.mu DO
      Wr.PutText(w, "count " & Fmt.Int(self.count) & "\n");
    END;
    TRY
      Wr.PutChar(w, '(');
    EXCEPT
    | Wr.Failure (code) => RAISE Failure("write " & Fmt.Int(NUMBER(code^)))
    | Thread.Alerted => RAISE Thread.Alerted
    ELSE
      <* ASSERT FALSE *>
    END;
    TRY
      EVAL Fmt.Int(1);
    FINALLY
      Wr.Flush(w);
    END;
    WITH cl = NEW(Closure, view := self), th = Thread.Fork(cl) DO
      EVAL Thread.Join(th);
    END;
  END Draw;

<*NOWARN*> PROCEDURE Dispatch (v: REFANY; evt: REFANY) =
  BEGIN
    TYPECASE v OF
    | NULL =>
    | T (t) =>
        TYPECASE evt OF
        | Args (a) => t.count := a.i + a.j <*NOWARN*>
        ELSE <* ASSERT FALSE *>
        END
    ELSE
    END;
    IF ISTYPE(v, T) AND NARROW(v, T).count > 0 THEN
      NARROW(v, T).count := 0;
    END;
  END Dispatch;

<*UNUSED*>
PROCEDURE Apply (cl: Closure): REFANY =
  CONST Base = 'a';
  VAR
    r := NEW(Args, i := 1, j := LAST(INTEGER));
    a := ARRAY [0 .. 2] OF INTEGER{1, 2, ..};
    o := NEW(T OBJECT extra: INTEGER END, init := Init);
    keys := NEW(REF ARRAY OF INTEGER, 3);
    spot := Point{x := 1, y := 2};
  PROCEDURE Local (): INTEGER =
    BEGIN
      RETURN -a[0] + r^.i + ORD(Base);
    END Local;
  BEGIN
    cl.view.count := Local();
    keys[0] := r^.j DIV 2 + spot.x;
    BEGIN
      EVAL o;
    END;
    RETURN r;
  END Apply;

BEGIN
  origin := Point{0, 0};
END Shapes.
)m3";

// The mutation rows depend on this test and the next: a refused edit proves something about the
// edit only while the unedited unit is accepted.
TEST(CheckModula3, AcceptsAnInterfaceOfEveryDeclaration) {
  EXPECT_EQ(Modula3Fault(kInterface), std::nullopt);
}

TEST(CheckModula3, AcceptsAModuleOfEveryStatement) {
  EXPECT_EQ(Modula3Fault(kModule), std::nullopt);
}

// An interface ends without a body, while a module needs BEGIN even when it has no statements.
TEST(CheckModula3, AcceptsTheSmallestUnits) {
  EXPECT_EQ(Modula3Fault("INTERFACE E; END E."), std::nullopt);
  EXPECT_EQ(Modula3Fault("MODULE E; BEGIN END E."), std::nullopt);
}

// The signs of exponents belong to real numbers.
TEST(Modula3Tokens, KeepsTheExponentSignInARealNumber) {
  // One minus sits inside the exponent and one stands alone as an operator. The text should split
  // into five tokens, x, :=, 1.5E-3, - and 2, and joining them must give the same spelling back.
  m3::Tokens split = m3::Tokenize("x := 1.5E-3 - 2");
  EXPECT_EQ(split.error, std::nullopt);
  EXPECT_EQ(m3::Joined(split.tokens), "x := 1.5E-3 - 2");
}

// One edit of a sample unit: before is replaced by after, and the checker must then report
// message. A row stays valid when lines are added to the unit, as the leading line number is
// worked out from the edited text, but a line named inside message is fixed.
struct Mutation {
  // Describes the row in test output and plays no part in the check.
  std::string_view fault;
  std::string_view unit;
  std::string_view before;  // occurs exactly once in unit
  std::string_view after;
  std::string_view message;          // without its "line N: "
  // Looked up after the edit, where the first occurrence counts, so this fragment has to be
  // present in the changed text.
  std::string_view reportedAt = {};  // where the fault shows, when not at the change
};

int LineOf(std::string_view text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// The broken unit and the message expected for it.
std::pair<std::string, std::string> Mutate(const Mutation& m) {
  std::string text(m.unit);
  // The second search starts one character after the first match, so overlapping occurrences count
  // as repeats too. A fragment that is absent or ambiguous would put the edit, and the expected
  // line, in the wrong place.
  std::size_t at = text.find(m.before);
  if (at == std::string::npos || text.find(m.before, at + 1) != std::string::npos) {
    // ADD_FAILURE records the problem without ending the test, so the remaining rows still run.
    ADD_FAILURE() << m.fault << ": the text to change must occur exactly once";
    return {};
  }
  text.replace(at, m.before.size(), m.after);
  if (!m.reportedAt.empty()) at = text.find(m.reportedAt);
  return {text, "line " + std::to_string(LineOf(text, at)) + ": " + std::string(m.message)};
}

const Mutation kMutations[] = {
    {"a missing END", kModule, "DO INC(i) END;", "DO INC(i);", "expected ';' or END, found 'Init'",
     "END Init;"},
    {"a mismatched unit END name", kModule, "END Shapes.", "END Shape.",
     "expected Shapes after END, found 'Shape'"},
    {"a mismatched interface END name", kInterface, "END Shapes.", "END Shape.",
     "expected Shapes after END, found 'Shape'"},
    {"a missing semicolon between statements", kModule, "EVAL o;\n    END;\n    RETURN",
     "EVAL o;\n    END\n    RETURN", "expected ';' or END, found 'RETURN'", "RETURN r;"},
    {"two statements without a separator", kModule, "DEC(i, 2) UNTIL", "DEC(i, 2) INC(i) UNTIL",
     "expected ';' or UNTIL, found 'INC'"},
    {"an unbalanced parenthesis", kModule, "Fmt.Int(self.count) &", "Fmt.Int(self.count &",
     "expected ')', found ';'"},
    {"':=' where a constant takes '='", kInterface, "Limit = 10;", "Limit := 10;",
     "expected '=', found ':='"},
    {"':=' where a type takes '='", kModule, "Args = BRANDED", "Args := BRANDED",
     "expected '=' or '<:', found ':='"},
    {"a keyword as a procedure name", kModule, "PROCEDURE Local ()", "PROCEDURE LOOP ()",
     "expected a name, found 'LOOP'"},
    {"a keyword as a variable name", kModule, "VAR i := 0;", "VAR END := 0;",
     "expected BEGIN, found 'END'"},
    {"an unterminated comment", kModule, "(* Shapes.m3:", "(* (* Shapes.m3:", "comment not closed"},
    {"a procedure END name differing", kModule, "END Draw;", "END Drew;",
     "expected Draw after END, found 'Drew'"},
    {"a stray token after the final '.'", kModule, "END Shapes.", "END Shapes. END",
     "expected nothing after the final '.', found 'END'"},
    {"';' after the unit's END name", kInterface, "END Shapes.", "END Shapes;",
     "expected '.', found ';'"},
    {"a value that is no statement", kModule, "EVAL o;", "o;",
     "expected ':=' or a call, found ';'"},
    {"EXIT outside a loop", kModule, "RETURN self;", "EXIT;",
     "expected EXIT inside a loop, found 'EXIT'"},
    {"a procedure body in an interface", kInterface, "PROCEDURE New (n: INTEGER): T;",
     "PROCEDURE New (n: INTEGER): T = BEGIN END New;", "expected ';', found '='"},
    {"a procedure without a body in a module", kModule, "REFANY) =\n  BEGIN", "REFANY);\n  BEGIN",
     "expected '=', found ';'"},
    {"a method without formals", kInterface, "reset () := NIL;", "reset := NIL;",
     "expected '(', found ':='"},
    {"RAISES without braces", kInterface, "RAISES {Failure};", "RAISES Failure;",
     "expected '{', found 'Failure'"},
    {"an import after the declarations", kModule, "TYPE\n  Closure", "IMPORT Rd;\nTYPE\n  Closure",
     "expected BEGIN, found 'IMPORT'"},
    {"a field without a type", kInterface, "keys: REF ARRAY OF INTEGER := NIL;", "keys;",
     "expected ':' or ':=', found ';'"},
    {"a TYPECASE arm after ELSE", kModule, "ELSE <* ASSERT FALSE *>\n        END",
     "ELSE <* ASSERT FALSE *>\n        | T (u) =>\n        END", "expected a statement, found '|'",
     "| T (u)"},
    {"a lock level without its set", kModule, "T <* LL = Pane.mu *> =", "T <* LL = *> =",
     "expected a name, found the end of the pragma in <* LL = *>"},
    {"an unknown pragma", kModule, "<* FATAL Wr.Failure", "<* FATL Wr.Failure",
     "expected a known pragma, found 'FATL' in <* FATL Wr.Failure, Thread.Alerted *>"},
    {"a pragma inside an expression", kModule, "a.i + a.j", "a.i + <*NOWARN*> a.j",
     "expected an expression, found '<* NOWARN *>'"},
    {"an unknown escape in a text", kModule, "\"count \"", "\"count \\q\"",
     "expected a literal with valid escapes, found '\"count \\q\"'"},
    {"a text not closed on its line", kModule, "\"write \"", "\"write ", "literal not closed"},
    {"a comma after the last actual", kModule, "Wr.PutChar(w, '(');", "Wr.PutChar(w, '(', );",
     "expected an expression, found ')'"},
    {"a comma after the last import", kInterface, "Algorithm, AlgorithmClass;",
     "Algorithm, AlgorithmClass, ;", "expected a name, found ';'"},
    {"an import line left by the expander", kModule, "TYPE\n  Closure", "$Rd\nTYPE\n  Closure",
     "unexpected character '$'"},
    // The scope pass.
    {"a constant declared again as an exception", kInterface, "  Done;\n", "  Limit;\n",
     "Limit is declared twice in one scope (first on line 10)"},
    {"an imported name declared again", kInterface, "  visits := 0;", "  Wr := 0;",
     "Wr is declared twice in one scope (first on line 5)"},
    {"a name brought in by FROM declared again", kInterface, "  origin: Point;", "  Int: Point;",
     "Int is declared twice in one scope (first on line 6)"},
    {"a formal repeated", kInterface, "PROCEDURE New (n: INTEGER): T;",
     "PROCEDURE New (n, n: INTEGER): T;", "n is declared twice in one scope (first on line 50)"},
    {"a local declaration repeating a formal", kModule, "  VAR i := 0;\n  BEGIN\n    WHILE",
     "  VAR n := 0;\n  BEGIN\n    WHILE", "n is declared twice in one scope (first on line 22)"},
    {"a field repeated", kInterface, "    keys: REF ARRAY OF INTEGER := NIL;",
     "    count: REF ARRAY OF INTEGER := NIL;",
     "count is declared twice in one scope (first on line 31)"},
    {"a method repeating a field", kInterface, "    reset () := NIL;", "    count () := NIL;",
     "count is declared twice in one scope (first on line 31)"},
    {"an enumeration repeating a name", kInterface, "{Red, Green, Blue}", "{Red, Green, Red}",
     "Red is declared twice in one scope (first on line 16)"},
    {"a reserved identifier declared", kModule, "    spot := Point", "    TEXT := Point",
     "TEXT is a reserved identifier and cannot be declared"},
    {"a reserved identifier as a formal", kInterface, "init (n: INTEGER := 1): T;",
     "init (NEW: INTEGER := 1): T;", "NEW is a reserved identifier and cannot be declared"},
    {"a call through an interface not imported", kModule, "Wr.PutText(w, \"count \"",
     "Wrx.PutText(w, \"count \"", "Wrx.PutText: Wrx is neither imported nor declared"},
    {"a type of an interface not imported", kInterface, "draw (VALUE w: Wr.T;",
     "draw (VALUE w: Rd.T;", "Rd.T: Rd is neither imported nor declared"},
    {"a formal of another procedure", kModule, "cl.view.count := Local();",
     "self.view.count := Local();", "self.view: self is neither imported nor declared"},
    {"a TYPECASE variable outside its arm", kModule,
     "ELSE <* ASSERT FALSE *>\n        END\n    ELSE",
     "ELSE <* ASSERT FALSE *>\n        END\n    ELSE t.count := a.i",
     "t.count: t is neither imported nor declared", "ELSE t.count"},
};

TEST(CheckModula3, RejectsEachBrokenUnitWithTheLineOfTheFault) {
  for (const Mutation& m : kMutations) {
    auto [unit, message] = Mutate(m);
    // Optional fails on an absent value, so a broken unit that is accepted fails here just as one
    // with the wrong message or line does.
    EXPECT_THAT(Modula3Fault(unit), Optional(Eq(message))) << m.fault;
  }
}

// NOT may open an operand of OR and AND only; the signs may open any operand.
TEST(CheckModula3, PlacesNotAndTheSignsWhereTheyMayStand) {
  // Unlike the messages in kMutations, these carry their line. It is 2 in each refused case
  // because the expression is placed on the second line of the unit.
  const struct {
    std::string_view expression;
    // No value means that the expression must be accepted.
    std::optional<std::string> fault;
  } kCases[] = {
      {"NOT a = b", std::nullopt},
      {"a AND NOT NOT b OR NOT c", std::nullopt},
      {"NOT -a", std::nullopt},
      {"a OR b AND c # d + e * -f DIV +g & h", std::nullopt},
      {"a IN b <= c MOD d / e", std::nullopt},
      {"a = NOT b", "line 2: expected an expression, found 'NOT'"},
      {"a * NOT b", "line 2: expected an expression, found 'NOT'"},
      {"-NOT a", "line 2: expected an expression, found 'NOT'"},
      {"a AND", "line 2: expected an expression, found ';'"},
      {"a OR OR b", "line 2: expected an expression, found 'OR'"},
  };
  for (const auto& c : kCases) {
    // The semicolon after the expression is what an operator without a right operand runs into, so
    // "a AND" is reported as finding ';'.
    std::string unit = "INTERFACE D;\nCONST C = " + std::string(c.expression) + ";\nEND D.";
    EXPECT_EQ(Modula3Fault(unit), c.fault) << c.expression;
  }
}

// What the scope pass records: scopes with their owners, and the designators used.
TEST(ScopesOf, RecordsDeclarationsPerScopeAndTheDesignatorsUsed) {
  // The unit is spread over four lines before its END so that the line numbers recorded below
  // differ: imports on 2, the record on 3 and the procedure on 4.
  std::optional<m3::UnitScopes> unit = m3::ScopesOf(
      "INTERFACE A;\nIMPORT B AS C, D;\nTYPE R = RECORD x, y: D.T END;\n"
      "PROCEDURE P (a: INTEGER; b: C.T);\nEND A.");
  // ASSERT ends the test here, since the lines below dereference unit.
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->name, "A");
  // Imports are listed by the interface's own name, B, although the unit calls it C. The scope
  // below holds the local name C instead.
  EXPECT_THAT(unit->imports, testing::ElementsAre("B", "D"));
  // Writes a scope as its parent's index, its owner and its names with their lines. The outermost
  // scope has parent -1 and no owner, which leaves a blank before the colon.
  auto describe = [](const m3::Scope& scope) {
    std::string text = std::to_string(scope.parent) + " " + scope.owner + ":";
    for (const m3::Declaration& d : scope.names)
      text += " " + d.name + "@" + std::to_string(d.line);
    return text;
  };
  std::vector<std::string> scopes;
  for (const m3::Scope& scope : unit->scopes) scopes.push_back(describe(scope));
  // A scope's position in this list is its index. The unit is 0, the fields of R are 1 and the
  // formals of P are 2, and both inner scopes name 0 as their parent. The uses checked below refer
  // to the same indexes.
  EXPECT_THAT(scopes, testing::ElementsAre("-1 : C@2 D@2 R@3 P@4", "0 R: x@3 y@3", "0 P: a@4 b@4"));
  std::vector<std::string> uses;
  for (const m3::Use& use : unit->uses) {
    uses.push_back(use.head + "." + use.member + "@" + std::to_string(use.line) + " in " +
                   std::to_string(use.scope));
  }
  // A plain name such as INTEGER is recorded as a use with an empty member, hence the bare dot.
  // C.T keeps the local name C and is not turned into B.T.
  EXPECT_THAT(uses, testing::ElementsAre("D.T@3 in 1", "INTEGER.@4 in 2", "C.T@4 in 2"));
  // R has no type here, and a unit that does not parse gives no scopes at all instead of those
  // read so far.
  EXPECT_EQ(m3::ScopesOf("INTERFACE A; TYPE R = END A."), std::nullopt);
}

// Some strings and comments hold parentheses, semicolons and escaped quotes. The checker must read
// these as plain characters, or the brackets would no longer balance.
constexpr std::string_view kLayout = R"lay(; Panel.lay: every element of the conventions.
; NOTE: comments run to the end of the line (like this one).
(VBox
  (Border (Pen 1)
    (Shape (Height 75 + Inf - 25)
      (Viewport
        (HBox
          (Glue 4 + Inf)
          (VBox
            (Glue 6)
            (Shape (Height 16 + 0)
              (HBox
                (Fill)
                (Text (Width + 0) "Swap:   Stop? ")
                (Boolean (Name stopAtSwap) (Value TRUE) (Text ""))
                (Glue 10)
                (Shape (Width 80) (Numeric (Name waitAtSwap) (Value 1) (Min 0) (Max 100))))))
          (Glue 4)
          (Button (Name eventCounts) (Text (Name ctOfSwap) "0"))))))
  (Rim (Pen 2)
    (HBox
      (Boolean (Name alg) (Value TRUE) (Text (Align Left) "Algorithm events"))
      (Button (Name clear) (Text "CLEAR"))
      (Text "a ( b ; c \"quoted\" \\")))
  (Bar 1)
  (Shape (Shadow 0) (Height 200 + Inf)
    (TextEdit (Name transcript) (ReadOnly))))
)lay";

TEST(CheckLayout, AcceptsEveryConstructOfTheConventions) {
  EXPECT_EQ(LayoutFault(kLayout), std::nullopt);
  // A single element without contents is already a complete layout.
  EXPECT_EQ(LayoutFault("(Fill)"), std::nullopt);
}

TEST(CheckLayout, RejectsEachBrokenLayoutWithTheLineOfTheFault) {
  const struct {
    std::string_view fault;
    std::string_view lay;
    // Compared whole, so the line number is part of it.
    std::string_view message;
  } kBroken[] = {
      {"nothing at all", "; only a comment\n", "line 2: expected one element, found nothing"},
      {"an unclosed list", "(VBox\n  (Glue 4)\n", "line 1: '(' not closed"},
      {"a ')' too many", "(VBox (Glue 4)))",
       "line 1: expected the end of the layout after its one element"},
      {"two top-level elements", "(VBox)\n(HBox)\n",
       "line 2: expected the end of the layout after its one element"},
      {"a string not closed", "(VBox\n  (Text \"CLEAR))\n", "line 2: string not closed"},
      {"an unknown element kind", "(VBox\n  (Vbox (Glue 4)))",
       "line 2: unknown element kind or property 'Vbox'"},
      {"an unknown kind at the top", "(Panel (Glue 4))", "line 1: unknown element kind 'Panel'"},
      {"a misspelt element", "(VBox (Glu 6))", "line 1: unknown element kind or property 'Glu'"},
      {"a property not capitalised", "(VBox (name alg))",
       "line 1: expected a capitalised property, found 'name'"},
      {"a name that is no identifier", "(Boolean (Name 2alg))",
       "line 1: expected one identifier in (Name ...)"},
      {"a placeholder left unexpanded", "(Text (Name ctOf#(_EVENT_)) \"0\")",
       "line 1: unexpected character '#'"},
      {"a size with the shrink before the stretch", "(Shape (Height 75 - 25 + Inf))",
       "line 1: expected a size N + S - K in (Height ...)"},
      {"a size without an amount", "(Shape (Width +))", "line 1: expected an amount after '+'"},
      {"glue without a size", "(VBox (Glue))", "line 1: expected a size in (Glue ...)"},
      {"a label without its text", "(Button (Text))", "line 1: expected one string in (Text ...)"},
      {"a string in a box", "(HBox \"x\")", "line 1: unexpected '\"x\"' in (HBox ...)"},
      {"an element inside a property", "(Shape (Height 16 (Fill)))",
       "line 1: expected no list inside (Height ...)"},
      {"a top level that is no element", "Fill", "line 1: expected an element at the top"},
  };
  for (const auto& broken : kBroken) {
    EXPECT_THAT(LayoutFault(broken.lay), Optional(Eq(broken.message))) << broken.fault;
  }
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// A module sees what its interface declares; it implements the procedures.
TEST(CheckModula3, AModuleMayNotDeclareAgainWhatItsInterfaceDeclares) {
  // The interface declares a type and a procedure and has an import of its own, one name for each
  // rule tested below.
  constexpr std::string_view kExported =
      "INTERFACE A; IMPORT B; TYPE T <: B.T; PROCEDURE P (); END A.";
  // A procedure body under the name P is accepted because it implements the procedure that the
  // interface declares.
  EXPECT_EQ(Modula3Fault("MODULE A; PROCEDURE P () = BEGIN END P; BEGIN END A.", kExported),
            std::nullopt);
  // T is not declared in the module, yet T.y is accepted: the name is visible through the
  // interface.
  EXPECT_EQ(Modula3Fault("MODULE A; VAR x := T.y; BEGIN END A.", kExported), std::nullopt);
  EXPECT_EQ(Modula3Fault("MODULE A;\nPROCEDURE T () = BEGIN END T; BEGIN END A.", kExported),
            "line 2: T is declared in the interface A already");
  // The same name P that was accepted as a procedure is refused as a variable.
  EXPECT_EQ(Modula3Fault("MODULE A;\nVAR P := 1; BEGIN END A.", kExported),
            "line 2: P is declared in the interface A already");
  // The interface's imports are its own.
  EXPECT_EQ(Modula3Fault("MODULE A;\nVAR x := B.y; BEGIN END A.", kExported),
            "line 2: B.y: B is neither imported nor declared");
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

static_assert(kMaxNesting == 256, "the messages below name the limit");
constexpr std::string_view kTooDeep = "nesting deeper than 256 levels";
// About 39 times the limit, so a checker that kept descending past the limit would go far deeper
// than the texts just over it.
constexpr int kFarBeyond = 10000;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, while Clang answers through __has_feature. That
// is tested by name first, since a compiler without it could not evaluate the call.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// The stack that the deepest text accepted may take: a sixteenth of the
// usual 8 MiB, half as much again as the checkers take at the limit in a
// debug build (320 KiB), and four times that where AddressSanitizer's red
// zones swell every frame (1 MiB).
constexpr std::size_t kCheckerStack = (kAddressSanitizer ? 4 : 1) * 512 * 1024;

// A text with a construct nested n levels deep, as the checkers count them.
struct Nesting {
  // Names the row in the trace of a failure.
  std::string_view construct;
  // A plain function pointer, so the lambdas in the tables cannot capture anything. n counts all
  // levels, including the innermost, which is why many rows repeat their construct n - 1 times.
  std::string (*text)(int n);
  int line;                     // that of the first level past the limit
  std::string_view after = {};  // what the fault says after the limit
};

// Each text is accepted at the limit, on a small stack, and refused one
// level past it and far beyond it, with the line of the first level too many.
void ExpectBounded(const std::function<std::optional<std::string>(std::string_view)>& check,
                   const Nesting& nesting) {
  SCOPED_TRACE(nesting.construct);
  // Success is an absent value, so this starts as a text: if the check never ran, the comparison
  // below would fail instead of passing by default.
  std::optional<std::string> atTheLimit = "not run";
  // Recursion is deepest for accepted text at the limit, so this is the run that gets the small
  // stack. The verdict comes out through the captured variable and is compared outside.
  OnSmallStack([&] { atTheLimit = check(nesting.text(kMaxNesting)); }, kCheckerStack);
  EXPECT_EQ(atTheLimit, std::nullopt);
  std::string fault = "line " + std::to_string(nesting.line) + ": " + std::string(kTooDeep);
  EXPECT_THAT(check(nesting.text(kMaxNesting + 1)), Optional(Eq(fault)));
  // The same line is expected as for one level too many, which shows that the checker stops at the
  // first level past the limit whatever follows.
  EXPECT_THAT(check(nesting.text(kFarBeyond)), Optional(Eq(fault)));
}

std::string InInterface(std::string_view declaration) {
  return "INTERFACE D;\n" + std::string(declaration) + ";\nEND D.";
}

const Nesting kDeepUnits[] = {
    {"parentheses",
     [](int n) {
       // For n = 3 this gives ((1)): two parentheses and the expression inside them make three
       // levels. At the limit there are 255 parentheses.
       return InInterface("CONST C = " + Repeat("(", n - 1) + "1" + Repeat(")", n - 1));
     },
     2},
    {"calls",
     [](int n) {
       return InInterface("CONST C = " + Repeat("F(", n - 1) + "1" + Repeat(")", n - 1));
     },
     2},
    {"subscripts",
     [](int n) {
       return InInterface("CONST C = " + Repeat("a[", n - 1) + "0" + Repeat("]", n - 1));
     },
     2},
    {"constructors",
     [](int n) {
       return InInterface("CONST C = " + Repeat("T{", n - 1) + "1" + Repeat("}", n - 1));
     },
     2},
    {"REF", [](int n) { return InInterface("TYPE T = " + Repeat("REF ", n - 1) + "INTEGER"); }, 2},
    {"open arrays",
     [](int n) { return InInterface("TYPE T = " + Repeat("ARRAY OF ", n - 1) + "INTEGER"); }, 2},
    {"records",
     [](int n) {
       // Each record has a scope of its own, so the field name f can repeat at every level without
       // being a second declaration. For n = 3 the type is RECORD f: RECORD f: INTEGER END END.
       return InInterface("TYPE T = " + Repeat("RECORD f: ", n - 1) + "INTEGER" +
                          Repeat(" END", n - 1));
     },
     2},
    {"objects",
     [](int n) {
       return InInterface("TYPE T = " + Repeat("OBJECT f: ", n - 1) + "INTEGER" +
                          Repeat(" END", n - 1));
     },
     2},
    {"procedure types",
     [](int n) {
       // The nesting runs through the formals: the type of p is again a procedure type, down to
       // INTEGER.
       return InInterface("TYPE T = " + Repeat("PROCEDURE (p: ", n - 1) + "INTEGER" +
                          Repeat(")", n - 1));
     },
     2},
    {"BEGIN, one a line",
     [](int n) {
       return "MODULE D;\nBEGIN\n" + Repeat("BEGIN\n", n) + Repeat("END\n", n) + "END D.";
     },
     kMaxNesting + 3},
    {"IF",
     [](int n) {
       return "MODULE D;\nBEGIN " + Repeat("IF x THEN ", n - 1) + Repeat("END ", n - 1) + "END D.";
     },
     2},
    {"procedures",
     [](int n) {
       // Each procedure is a local declaration of the one before, so the shared name P is declared
       // once per scope. The headings come first and the bodies then close from the innermost
       // outwards; for n = 2 there are two headings followed by two times BEGIN END P.
       return "MODULE D;\n" + Repeat("PROCEDURE P () = ", n) + Repeat("BEGIN END P; ", n) +
              "BEGIN END D.";
     },
     2},
};

TEST(CheckModula3, RefusesNestingPastTheLimitInsteadOfOverflowingTheStack) {
  for (const Nesting& nesting : kDeepUnits) {
    // The lambda is needed because Modula3Fault takes a second parameter, and its default argument
    // is lost when the function itself is converted to a std::function of one parameter.
    ExpectBounded([](std::string_view unit) { return Modula3Fault(unit); }, nesting);
    // ScopesOf is a separate entry to the same kind of text, so it too must give up on deep
    // nesting, which it shows by returning nothing.
    EXPECT_EQ(m3::ScopesOf(nesting.text(kFarBeyond)), std::nullopt) << nesting.construct;
  }
}

// The text of a pragma nests inside the construct around it.
TEST(CheckModula3, APragmaCountsFromTheDepthWhereItStands) {
  auto inRecords = [](int records) {
    return InInterface("TYPE T = " + Repeat("RECORD f: ", records - 1) +
                       "RECORD <* ASSERT x *> g: INTEGER END" + Repeat(" END", records - 1));
  };
  EXPECT_EQ(Modula3Fault(inRecords(kMaxNesting - 1)), std::nullopt);
  EXPECT_THAT(Modula3Fault(inRecords(kMaxNesting)),
              Optional(Eq("line 2: nesting deeper than 256 levels in <* ASSERT x *>")));
}

TEST(CheckLayout, RefusesNestingPastTheLimitInsteadOfOverflowingTheStack) {
  const Nesting kDeepLayouts[] = {
      {"forms", [](int n) { return Repeat("(VBox ", n - 1) + "(Fill)" + Repeat(")", n - 1); }, 1},
      {"forms, one a line",
       [](int n) { return Repeat("(VBox\n", n - 1) + "(Fill)" + Repeat(")", n - 1); },
       kMaxNesting + 1},
      // The innermost border's property is one level deeper than the border.
      {"forms with a property",
       [](int n) { return Repeat("(Border (Pen 1) ", n - 1) + "(Fill)" + Repeat(")", n - 1); }, 1},
  };
  // LayoutFault takes a single parameter and can be passed as it is.
  for (const Nesting& nesting : kDeepLayouts) ExpectBounded(LayoutFault, nesting);
}

}  // namespace
}  // namespace tessel
