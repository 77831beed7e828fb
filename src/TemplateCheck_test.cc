/*
 * Runs Check on small templates and compares the warnings it returns with expected ones, in order
 * and with none left over. The wording of each message is rebuilt here by helper functions and
 * constants, so a change to a message in the checker has to be made here as well. A table of
 * templates covers line numbers and texts, while the last test covers what those comparisons leave
 * out: the code, column range and fixes of a warning. Between them, tests derived from the
 * directive table and from the built-in templates follow those sources as they grow.
 */
#include "TemplateCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Directives.h"
#include "Generated.h"
#include "ShownDiagnostics.h"
#include "TemplateBundle.h"

namespace tessel::Template {

namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;

// One row of the table: an empty warnings list means that the template must pass in silence, which
// the rows about plain text and comments rely on.
struct Case {
  std::string name;
  std::string text;
  std::vector<LineAndText> warnings;
  // Stands last with a default so that a row names it only when the run has a view name; with
  // false, "#(_VIEWNAME_)" itself draws a warning.
  bool hasViewName = false;
};

// The arguments of this and the following helpers go into the message unescaped, so a row whose
// template holds a control character passes the escaped form, such as "$A\\tB" for a real tab.
std::string Misspelt(std::string_view shaped, std::string_view nearest) {
  return "\"" + std::string(shaped) + "\" is not a placeholder and is copied as it stands; " +
         "did you mean " + std::string(nearest) + "?";
}

std::string NeverClosed(std::string_view marker, std::string_view what) {
  return "\"" + std::string(marker) + "\" opens a loop that is never closed: it runs once, " +
         "for the first " + std::string(what) +
         ", up to the end of the template; end the loop with a \"#}\" line";
}

// line is the whole "$" line without its line ending: "$A-B\r\n" is quoted as "$A-B". Placeholders
// stay unexpanded in the quote, as in "$3D#(_ALGNAME_)", which fails for its leading digit,
// whereas "$#(_ALGNAME_)3D" passes.
std::string NoInterface(std::string_view line) {
  return "\"" + std::string(line) +
         "\" names no interface: an interface name is a letter followed by letters, digits "
         "and \"_\"";
}

const std::string kViewName =
    "\"#(_VIEWNAME_)\" writes nothing here: only the units of -Parlo, -Parlo3D and -Lineo "
    "have a view name";

const std::string kSeparator =
    "\"#|\" outside an argument loop skips everything up to the next \"#}\" line; a separator "
    "belongs in a \"#{\" loop inside an event loop";

std::string Ignored(std::string_view placeholder, std::string_view marker) {
  return "\"" + std::string(placeholder) + "\" writes nothing: the rest of a \"" +
         std::string(marker) + "\" line is ignored; put it on a line of its own";
}

// read is the longest marker that the word begins with, and meant is the nearest one: "#{_OUPUT"
// is read as "#{" but "#{_OUTPUT" is suggested, while "#{_FEEDBACKS" is both read as and corrected
// to "#{_FEEDBACK". With nothing near, as for "#{_EVENTS", meant is the same as read.
std::string Glued(std::string_view word, std::string_view read, std::string_view meant) {
  return "\"" + std::string(word) + "\" is not a directive: its line is read as \"" +
         std::string(read) + "\" and the rest of the line is ignored; did you mean " +
         std::string(meant) + "?";
}

// shown keeps the blanks before the marker, with a tab written as "\\t", because they are the
// mistake; marker is given without them.
std::string Indented(std::string_view shown, std::string_view marker) {
  return "\"" + std::string(shown) +
         "\" is copied as text: a line directive counts only at the very start of its line; "
         "remove the blanks before \"" +
         std::string(marker) + "\"";
}

// For the line that opens a list which nothing ends.
const std::string kEndList = "end the list with a line \"#(_IMPORTS_)\"";
// For a line swallowed by a list that does end, but too late. When a "#(_IMPORTS_)" already stands
// above the list, both messages advise moving the "$" line above it instead.
const std::string kEndListBefore = "end the list before it with a line \"#(_IMPORTS_)\"";

// Reported at the opening line only; the lines lost after it get no warnings of their own. A list
// ends at "#(_IMPORTS_)" or at a "!", so this message needs a template with neither after the
// opener.
std::string ListNeverClosed(std::string_view line, std::string_view fix) {
  return "\"" + std::string(line) +
         "\" opens an import list that is never closed: its names are lost, and every line "
         "after it is taken for a name and not written; " +
         std::string(fix);
}

std::string TakenForName(std::string_view line, int opener, std::string_view fix) {
  return "\"" + std::string(line) +
         "\" is taken for an interface name and not written: the import list that line " +
         std::to_string(opener) + " opens is still open; " + std::string(fix);
}

// Must stay below the string constants it copies, since objects in one source file are initialised
// in the order of their definitions. Many texts begin with "x\n" because a "$" line opens a list
// only after a written line feed; without it "$Fmt" would be copied as text and draw a different
// warning. Likewise a closing "!" or "#}" keeps a row to the mistake it is about.
const Case kCases[] = {
    {"a clean template",
     "x\n$Fmt\n$#(_ALGNAME_)3D\n$ Text Port\r\n$\n#(_IMPORTS_)\n#{\n#{\n#|\n#}\n#}\n",
     {}},
    {"misspelt placeholders",
     "x #(_EVNET_) #(_AlgName_)\nMODULE #(_ALGNAME_;\n#(_ARGSTR)\n",
     {{1, Misspelt("#(_EVNET_)", "#(_EVENT_)")},
      {1, Misspelt("#(_AlgName_)", "#(_ALGNAME_)")},
      {2, Misspelt("#(_ALGNAME_", "#(_ALGNAME_)")},
      {3, Misspelt("#(_ARGSTR)", "#(_ARGSTR_)")}}},
    {"placeholders and near misses back to back",
     "#(_ALGNAME_)#(_VIEWNAME)#(_EVENT_)\n",
     {{1, Misspelt("#(_VIEWNAME)", "#(_VIEWNAME_)")}},
     true},
    {"loops never closed, at the lines that open them",
     "a\n#{_OUTPUT\nb\n#{\nc\n",
     {{2, NeverClosed("#{_OUTPUT", "event")}, {4, NeverClosed("#{", "argument")}}},
    {"a closed loop, then an open one",
     "#{\n#}\n#{_UPDATE  comment\n",
     {{3, NeverClosed("#{_UPDATE", "event")}}},
    {"'$' lines that name no interface",
     "x\n$Fmt.T\n$3D#(_ALGNAME_)\n$Fmt!\n$A-B\r\n!\n",
     {{2, NoInterface("$Fmt.T")},
      {3, NoInterface("$3D#(_ALGNAME_)")},
      {4, NoInterface("$Fmt!")},
      {5, NoInterface("$A-B")}}},
    {"a '$' line that begins the template, and the list that the next one opens",
     "$Fmt\n$Rect\n",
     {{1,
       "\"$Fmt\" is copied as text: a \"$\" line only starts an import list after a line "
       "feed; put a line before it"},
      {2, ListNeverClosed("$Rect", kEndList)}}},
    {"a '$' line after nothing but line directives, which write no line feed",
     "#{_OUTPUT\n#}\n$Fmt\n$Rect\n!\n",
     {{3,
       "\"$Fmt\" is copied as text: a \"$\" line only starts an import list after a line "
       "feed; put a line before it"}}},
    {"the view name without one", "#(_ALGNAME_)#(_VIEWNAME_)View\n", {{1, kViewName}}},
    {"the view name with one", "#(_ALGNAME_)#(_VIEWNAME_)View\n", {}, true},
    {"placeholders on a directive's line",
     "#{_OUTPUT #(_EVENT_)\n#} end of #(_EVENT_)\n",
     {{1, Ignored("#(_EVENT_)", "#{_OUTPUT")}, {2, Ignored("#(_EVENT_)", "#}")}}},
    {"'#|' outside an argument loop",
     "#|\n#{\n#|\n#{\n#|\n#}\n#}\n",
     {{1, kSeparator}, {3, kSeparator}}},
    {"directives after text on their line are text, and say nothing",
     "x #{\n #(_EVNET_)\n",
     {{2, Misspelt("#(_EVNET_)", "#(_EVENT_)")}}},
    {"a '$' line after #(_IMPORTS_) takes the rest of the template",
     "x\n$Fmt\n#(_IMPORTS_)\n$Rect\nMODULE M;\n#{_OUTPUT\n#}\nEND M.\n",
     {{4, ListNeverClosed("$Rect", "move it above the \"#(_IMPORTS_)\" of line 3")}}},
    {"a list never closed, with no #(_IMPORTS_) before it",
     "x\n$Fmt\n$Rect\n",
     {{2, ListNeverClosed("$Fmt", kEndList)}}},
    {"a list that takes code up to a '!' in it, told once at its first line",
     "x\n#(_IMPORTS_)\n$Wr\nPROCEDURE P () =\n  BEGIN\n    Wr.PutText(w, \"Hi!\");\n",
     {{4,
       TakenForName("PROCEDURE P () =", 3, "move line 3 above the \"#(_IMPORTS_)\" of line 2")}}},
    {"a reserved word is no interface name",
     "x\n$Wr\nBEGIN\n!\n",
     {{3, TakenForName("BEGIN", 2, kEndListBefore)}}},
    {"a '!' drops the text before it on its line",
     "x\n$Wr\nHi!\n",
     {{3, TakenForName("Hi!", 2, kEndListBefore)}}},
    {"a list that #(_IMPORTS_) ends, after text",
     "x\n$Fmt\nMODULE #(_ALGNAME_);\n#(_IMPORTS_)\n",
     {{3, TakenForName("MODULE #(_ALGNAME_);", 2, kEndListBefore)}}},
    {"names without '$', blank lines, a loop of names and a lone '!' are a list's own",
     "x\n$Fmt\n\nRect Utils\n#{_OUTPUT\n$#(_EVENT_)Data\n#}\n  #(_ALGNAME_)View\r\n"
     "#(_IMPORTS_)\n$Wr\n!\nIF a # b THEN Hi! END\n$Fmt!\n",
     {{13, NoInterface("$Fmt!")}}},
    {"words glued to a line directive's marker",
     "x\n#{_Output\n#}\n#{_OUPUT\n#}\n#{_udpate\n#}\n#{_FEEDBACKS\n#}\n"
     "#{_EVENTS\n#{x\n#|x\n#}end\n#}\n#|y\n",
     {{2, Glued("#{_Output", "#{", "#{_OUTPUT")},
      {4, Glued("#{_OUPUT", "#{", "#{_OUTPUT")},
      {6, Glued("#{_udpate", "#{", "#{_UPDATE")},
      {8, Glued("#{_FEEDBACKS", "#{_FEEDBACK", "#{_FEEDBACK")},
      {10, Glued("#{_EVENTS", "#{", "#{")},
      {11, Glued("#{x", "#{", "#{")},
      {12, Glued("#|x", "#|", "#|")},
      {13, Glued("#}end", "#}", "#}")},
      {15, Glued("#|y", "#|", "#|")},
      {15, kSeparator}}},
    {"the rest of a directive's line after a blank or a sign is a comment",
     "x\n#{ all events\n#{\t the arguments\n#|;\n#} end\r\n#}\r\n"
     "#{_OUTPUT  the output events\n#}--\n",
     {}},
    {"an indented '#}' is text: the loop it was meant to end is not blamed",
     "x\n#{_OUTPUT\n#(_EVENT_)\n  #}\nafter\n",
     {{4, Indented("  #}", "#}")}}},
    {"an indented '#{' is text: the '#|' in the loop it was meant to open is not blamed",
     "x\n#{\n\t#{\n#(_ARGNAME_)\n#|\n,\n#}\n#}\n",
     {{3, Indented("\\t#{", "#{")}}},
    {"an indented '#|' outside an argument loop is told both ways",
     "x\n #|\n",
     {{2, Indented(" #|", "#|")}, {2, kSeparator}}},
    {"a '#' after blanks that begins no line directive",
     "x\n  # NIL\n    IF a # b THEN\n  #(_ALGNAME_)\n  ##}\n",
     {}},
    {"control characters in quoted text are escaped",
     "x\n$A\tB\n$C\x01\x7f\n!\n$Wr\nP(\r);\n!\n",
     {{2, NoInterface("$A\\tB")},
      {3, NoInterface("$C\\x01\\x7f")},
      {6, TakenForName("P(\\r);", 5, kEndListBefore)}}},
};

TEST(TemplateCheck, WarnsAboutEachMistakeOnItsLine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(LinesAndTexts(Check(c.text, c.hasViewName)), ElementsAreArray(c.warnings));
  }
}

// Whatever the case of its letters, or with its closing ")" lost, a placeholder
// is recognised as the one meant.
TEST(TemplateCheck, SuggestsThePlaceholderMeant) {
  for (const Directive& d : kDirectives) {
    // Directives bound to the start of a line are left out, as the text built below puts "x "
    // before the marker.
    if (d.atLineStart) continue;
    std::string lower(d.marker);
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Drops the last character, so "#(_EVENT_)" becomes "#(_EVENT_".
    std::string cut(d.marker.substr(0, d.marker.size() - 1));
    for (const std::string& shaped : {lower, cut}) {
      SCOPED_TRACE(shaped);
      // The ";" shows where a word without its ")" stops: it must not appear in the quoted text.
      // Passing true rules out the view name warning, so one warning is expected for each
      // spelling.
      EXPECT_THAT(LinesAndTexts(Check("x " + shaped + ";\n", true)),
                  ElementsAreArray<LineAndText>({{1, Misspelt(shaped, d.marker)}}));
    }
  }
}

TEST(TemplateCheck, QuotesPrintableTextAsItIsAndEscapesControlCharacters) {
  // Backslashes, inner quotes and bytes above 0x7f pass unchanged, so UTF-8 text stays readable in
  // a message, but the quoted form cannot always be turned back into the original.
  EXPECT_EQ(Quoted("a\\b \"c\" \xc3\xa9 ~"), "\"a\\b \"c\" \xc3\xa9 ~\"");
  // The length is given because the text holds a NUL, at which a view made from the bare literal
  // would end after three characters.
  EXPECT_EQ(Quoted(std::string_view("\t\r\n\0\x1f\x7f", 6)), "\"\\t\\r\\n\\x00\\x1f\\x7f\"");
}

// Mirrors the units that have a view name; "Parlo" also covers names that begin with "Parlo3D". A
// built-in template outside these prefixes that uses "#(_VIEWNAME_)" makes the test below fail.
bool IsViewTemplate(std::string_view name) {
  return name.starts_with("Parlo") || name.starts_with("Lineo");
}

TEST(TemplateCheck, TheBuiltinTemplatesHaveNoWarning) {
  // Keeps the loop from passing on an empty or shortened list; adding or removing a built-in
  // template means changing this number.
  ASSERT_EQ(BuiltinTemplates().size(), 22u);
  for (const StoredTemplate& stored : BuiltinTemplates()) {
    SCOPED_TRACE(std::string(stored.name));
    EXPECT_THAT(Check(stored.content, IsViewTemplate(stored.name)), IsEmpty());
  }
}

}  // namespace
}  // namespace tessel::Template

namespace tessel::Template {
namespace {

// Each warning's code and the range of what it is about; a misspelt word
// carries the fix that it asks for.
TEST(TemplateCheck, WarningsPointAtWhatTheyAreAbout) {
  struct Pointed {
    std::string text;
    Code code;
    Range range;
    std::vector<Fix> fixes;
  };
  // Columns count from 1 and the end is exclusive: in "a #(_EVNT_) b" the nine characters from
  // column 3 give On(1, 3, 12). An indented directive's range takes in its blanks, so "  #}"
  // starts at column 1 and ends at 5.
  const Pointed cases[] = {
      {"a #(_EVNT_) b\n",
       Code::UnknownPlaceholder,
       On(1, 3, 12),
       {{"write #(_EVENT_)", {{On(1, 3, 12), "#(_EVENT_)"}}}}},
      {"x\n#{_Output\n#}\n",
       Code::NotADirective,
       On(2, 1, 10),
       {{"write #{_OUTPUT", {{On(2, 1, 10), "#{_OUTPUT"}}}}},
      {"x\n#{\n  #}\n#}\n", Code::IndentedDirective, On(3, 1, 5), {}},
      {"#|\n", Code::StraySeparator, On(1, 1, 3), {}},
      {"#{ #(_EVENT_)\n#}\n", Code::IgnoredPlaceholder, On(1, 4, 14), {}},
      {"v #(_VIEWNAME_)\n", Code::NoViewName, On(1, 3, 16), {}},
      {"x\n#{_UPDATE\n", Code::OpenLoop, On(2, 1, 10), {}},
      {"$Foo\n", Code::ImportLineAsText, On(1, 1, 5), {}},
      {"x\n$ 9bad\n!\n", Code::BadImportLine, On(2, 1, 7), {}},
  };
  for (const Pointed& c : cases) {
    SCOPED_TRACE(c.text);
    // No view name for any of these texts, which the NoViewName row depends on.
    std::vector<Diagnostic> found = Check(c.text, false);
    // Stops this test when the count is wrong, since found[0] below would be out of range on an
    // empty result.
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(LinesAndTexts(found));
    EXPECT_EQ(found[0].code, c.code);
    EXPECT_EQ(found[0].range, c.range);
    // Rows with an empty list check that no fix is offered, not merely that fixes are ignored.
    EXPECT_EQ(found[0].fixes, c.fixes);
  }
}

}  // namespace
}  // namespace tessel::Template
