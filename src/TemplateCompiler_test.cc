/*
 * Feeds the compiler faulty templates one by one and checks the name, line and reason of the error
 * it throws. Where a case says that the interpreter faults too, the same text is then expanded
 * over a small event file, and its fault must give the same line and reason, so a change of
 * wording in one back end alone fails here.
 */
#include "TemplateCompiler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "FileLayer.h"
#include "Template.h"

namespace tessel::Template {
namespace {

// The compiler refuses what the interpreter faults on when it reaches it,
// with the interpreter's words, and what it expands in ways of its own: a
// "#|" outside an argument loop and a loop that is never closed.
TEST(TemplateCompiler, RefusesWhereTheInterpreterWouldFault) {
  struct Case {
    std::string_view text;
    std::size_t line;
    std::string_view reason;
    // When false, the case checks the compiler alone and claims nothing about the interpreter's
    // result.
    bool interpreterFaults = true;
  };
  // Lines count from 1: in the first text one line feed precedes the "#}", hence 2. An unclosed
  // loop is reported at its opener, not at the end of the text.
  const Case cases[] = {
      {"a\n#}\n", 2, "\"#}\" with no loop open"},
      {"#(_EVENT_)\n", 1, "\"#(_EVENT_)\" outside an event loop"},
      {"#{\n#}\n#(_ARGSTR_)\n", 3, "\"#(_ARGSTR_)\" outside an event loop"},
      {"#{\n#(_ARGNAME_)\n#}\n", 2, "\"#(_ARGNAME_)\" outside an argument loop"},
      {"#{\n#{\n#|\n#}\n#(_ARGTYPE_)\n#}\n", 5, "\"#(_ARGTYPE_)\" outside an argument loop", false},
      {"#{\n#{_OUTPUT\n#}\n#}\n", 2,
       "\"#{_OUTPUT\" inside the event loop of line 1: only \"#{\", an argument loop, may stand "
       "in an event loop"},
      {"#{_UPDATE\n#{\n#{\n#}\n#}\n#}\n", 3,
       "\"#{\" inside the argument loop of line 2: loops nest two levels at most"},
      {"#{\n#|\n#}\n", 2, "\"#|\" outside an argument loop", false},
      {"x\n#{_FEEDBACK\n#(_EVENT_)\n", 2, "\"#{_FEEDBACK\" is never closed", false},
  };
  // Each event has an argument, so event and argument loops have a pass in which the interpreter
  // can reach the faulty directive.
  EventFile file;
  ASSERT_FALSE(EventFile::Parse(
      *MemoryReader("OUTPUT A (x: INTEGER);\nUPDATE B (y: INTEGER);\nFEEDBACK C (z: TEXT);\n"),
      file));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The good template comes first, so the error must pick out the second by name and count lines
    // from that one's own start.
    const NamedTemplate templates[] = {{"T.m3", "ok\n"}, {"Bad.i3", std::string(c.text)}};
    std::optional<CompileError> error;
    try {
      CompiledSource(templates, "Compiled");
    } catch (const CompileError& e) {
      error = e;
    }
    // Still empty if nothing was thrown; stopping here keeps the lines below from reading an empty
    // optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->name, "Bad.i3");
    EXPECT_EQ(error->line, c.line);
    EXPECT_EQ(error->reason, c.reason);
    if (!c.interpreterFaults) continue;
    class Discard final : public Writer {
      IoStatus Write(std::string_view) override { return IoStatus::Ok; }
      IoStatus Close() override { return IoStatus::Ok; }
    } out;
    Fault fault;
    EXPECT_EQ(Generate(file, "Sort", std::nullopt, c.text, out, &fault), Result::BadTemplate);
    EXPECT_EQ(fault.line, c.line);
    EXPECT_EQ(fault.reason, c.reason);
  }
}

}  // namespace
}  // namespace tessel::Template
