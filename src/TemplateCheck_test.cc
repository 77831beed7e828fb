/*
 * Pins down the warnings that Check gives for a template, word for word and in their order. Small
 * builders and constants hold the expected messages, a table pairs short templates with the
 * warnings due, and one loop runs Check over it. Two further tests draw on the program's own
 * tables: one damages the placeholders of kDirectives and expects the undamaged marker as the
 * suggestion, the other feeds in the built-in templates and expects silence. New wording in Check
 * therefore has to be repeated in the builders here.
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
#include "TemplateBundle.h"

namespace tessel::Template {

namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;

struct Case {
  std::string name;
  std::string text;
  std::vector<Warning> warnings;
  // Comes last and defaults to false, so that a row leaves it out unless its template is to be
  // checked as for a run with a view name.
  bool hasViewName = false;
};

std::string Misspelt(std::string_view shaped, std::string_view nearest) {
  return "\"" + std::string(shaped) + "\" is not a placeholder and is copied as it stands; " +
         "did you mean " + std::string(nearest) + "?";
}

// For an outer loop what is "event", for a "#{" inside one it is "argument".
std::string NeverClosed(std::string_view marker, std::string_view what) {
  return "\"" + std::string(marker) + "\" opens a loop that is never closed: it runs once, " +
         "for the first " + std::string(what) +
         ", up to the end of the template; end the loop with a \"#}\" line";
}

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
    {"a '$' line that begins the template",
     "$Fmt\n$Rect\n",
     {{1,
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
    {"directives not at a line start are text",
     " #{\n #(_EVNET_)\n",
     {{2, Misspelt("#(_EVNET_)", "#(_EVENT_)")}}},
};

TEST(TemplateCheck, WarnsAboutEachMistakeOnItsLine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(Check(c.text, c.hasViewName), ElementsAreArray(c.warnings));
  }
}

// Whatever the case of its letters, or with its closing ")" lost, a placeholder
// is recognised as the one meant.
TEST(TemplateCheck, SuggestsThePlaceholderMeant) {
  for (const Directive& d : kDirectives) {
    // Line directives do not have the "#(" shape that a misspelt placeholder is known by.
    if (d.atLineStart) continue;
    std::string lower(d.marker);
    // std::tolower is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Drops the closing ")": "#(_EVENT_)" becomes "#(_EVENT_". The ";" put after it below must not
    // turn up in the quoted text.
    std::string cut(d.marker.substr(0, d.marker.size() - 1));
    for (const std::string& shaped : {lower, cut}) {
      SCOPED_TRACE(shaped);
      EXPECT_THAT(Check("x " + shaped + ";\n", true),
                  ElementsAreArray<Warning>({{1, Misspelt(shaped, d.marker)}}));
    }
  }
}

bool IsViewTemplate(std::string_view name) {
  // The prefix "Parlo" takes in the Parlo3D templates too, so the three unit kinds named in
  // kViewName are covered.
  return name.starts_with("Parlo") || name.starts_with("Lineo");
}

TEST(TemplateCheck, TheBuiltinTemplatesHaveNoWarning) {
  // The loop below would pass on an empty bundle, so the count is pinned; it has to change with
  // the number of built-in templates.
  ASSERT_EQ(BuiltinTemplates().size(), 22u);
  for (const StoredTemplate& stored : BuiltinTemplates()) {
    SCOPED_TRACE(std::string(stored.name));
    EXPECT_THAT(Check(stored.content, IsViewTemplate(stored.name)), IsEmpty());
  }
}

}  // namespace
}  // namespace tessel::Template
