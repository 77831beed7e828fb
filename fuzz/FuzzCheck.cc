// CheckModel on every event file that parses, for every set of units. The
// warnings come ordered by line, those without one first; each is one line of
// text about a line of the file; and the check of a built-in template from
// what the build learned of it says exactly what learning from its text now
// says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "FuzzSupport.h"
#include "ModelCheck.h"
#include "TemplateBundle.h"
#include "WorkList.h"

namespace tessel::fuzz {
namespace {

constexpr std::string_view kViewName = "Fancy";

std::string Shown(const std::vector<Diagnostic>& warnings) {
  std::string text;
  for (const Diagnostic& w : warnings) text += tessel::Shown(w) + "\n";
  return text;
}

// The units of a set, as the program hands them to the check. Without the
// template names nothing matches what the build learned, so all is learned now.
std::vector<UnitTemplate> UnitsOf(UnitSet units, std::string_view alg, bool byName) {
  std::string prefix = IsViewSet(units) ? std::string(kViewName) : "";
  std::vector<UnitTemplate> list;
  for (const WorkListEntry& entry : WorkListOf(units)) {
    std::optional<std::string_view> text = TemplateBundle::Get().LookUp(entry.templateName);
    Require(text.has_value(), "every template of a set is built in");
    list.push_back({std::string(alg) + entry.OutputName(prefix), *text,
                    byName ? entry.templateName : std::string_view()});
  }
  return list;
}

void CheckWarnings(const std::vector<Diagnostic>& warnings, std::int64_t lines) {
  std::int64_t last = 0;
  for (const Diagnostic& w : warnings) {
    std::int64_t line = w.range.start.line;
    Require(line >= last, "warnings come ordered by line, those without one first",
            [&] { return Shown(warnings); });
    Require(line <= lines, "a warning's line is one of the file's", [&] { return w.message; });
    Require(!w.message.empty() && w.message.find('\n') == std::string::npos,
            "a warning is one line of text", [&] { return w.message; });
    last = line;
  }
}

}  // namespace
}  // namespace tessel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel;
  using namespace tessel::fuzz;
  std::string_view input = BytesOf(data, size);
  EventFile file;
  BytesReader reader(input, 64 * 1024);
  if (EventFile::Parse(reader, file)) return 0;
  auto lines = static_cast<std::int64_t>(std::count(input.begin(), input.end(), '\n')) + 1;
  for (UnitSet units : kUnitSets) {
    std::optional<std::string_view> view;
    if (IsViewSet(units)) view = kViewName;
    std::vector<Diagnostic> stored = CheckModel(file, "Fuzz", view, UnitsOf(units, "Fuzz", true));
    CheckWarnings(stored, lines);
    // Learning costs far more than the check; once is enough to compare.
    if (units != UnitSet::Default) continue;
    std::vector<Diagnostic> learned = CheckModel(file, "Fuzz", view, UnitsOf(units, "Fuzz", false));
    Require(stored == learned, "what the build learned and what is learned now agree",
            [&] { return "stored:\n" + Shown(stored) + "learned now:\n" + Shown(learned); });
  }
  return 0;
}
