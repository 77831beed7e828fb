#include "TemplateCut.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "EventFile.h"
#include "FileLayer.h"
#include "Generated.h"
#include "Template.h"

namespace tessel::Template {
namespace {

// Steps come only from a stored array, which has the slack after its text.
static_assert(!std::is_constructible_v<StoredSteps, std::span<const Step>>);
static_assert(!std::is_constructible_v<CutTemplate, std::string_view, std::span<const Step>>);

// Stored as the build stores a template: the text, then kSlack zeros.
constexpr char kStored[19 + kSlack] = "(* #(_ALGNAME_) *)\n";

std::string Expanded(const CutTemplate& cut) {
  MemoryWriter out;
  EXPECT_EQ(Generate(EventFile{}, "Sort", std::nullopt, cut, out), Result::Done);
  return out.text();
}

// A text keeps the stored steps only when they were cut from it, where it
// lies; any other text is expanded as it stands, not as the steps say.
TEST(CutTemplate, KeepsStoredStepsOnlyForTheTextTheyWereCutFrom) {
  constexpr std::string_view kText = StoredText(kStored);
  std::string copy(kText);
  struct Case {
    const char* label;
    std::string_view text;
    bool keepsSteps;
    std::string_view expanded;
  };
  const Case kCases[] = {
      {"the stored text", kText, true, "(* Sort *)\n"},
      {"a copy of it elsewhere", copy, false, "(* Sort *)\n"},
      {"all of it but the last character", kText.substr(0, kText.size() - 1), false, "(* Sort *)"},
      {"all of it but the first character", kText.substr(1), false, "* Sort *)\n"},
      {"another text", "#(_ALGNAME_)!\n", false, "Sort!\n"},
  };
  StoredSteps stored = StoredSteps::Of<kStored>();
  for (const Case& c : kCases) {
    CutTemplate cut(c.text, stored);
    EXPECT_EQ(cut.text().data(), c.text.data()) << c.label;
    EXPECT_EQ(cut.steps().data(), c.keepsSteps ? stored.span().data() : nullptr) << c.label;
    EXPECT_EQ(Expanded(cut), c.expanded) << c.label;
  }
  EXPECT_TRUE(CutTemplate(kText).steps().empty());
  EXPECT_TRUE(CutTemplate(kText, StoredSteps()).steps().empty());
}

}  // namespace
}  // namespace tessel::Template
