/*
 * Expands a built-in template over event text in memory and turns a failing step into a failure of
 * the running test. A missing template or a parse error ends GenerateBuiltin with an empty string,
 * while a failed expansion still hands back the text written so far. The PrintTo functions make
 * GoogleTest's messages readable.
 */
#include "Generated.h"

#include <gtest/gtest.h>

#include "EventFile.h"
#include "FileLayer.h"
#include "Template.h"
#include "TemplateBundle.h"

namespace tessel {

void PrintTo(const Diagnostic& diagnostic, std::ostream* os) {
  *os << Shown(diagnostic);
}

void Template::PrintTo(Result result, std::ostream* os) {
  // Indexed by the numeric value of the result, so the names must keep the order of the
  // enumerators.
  constexpr const char* kNames[] = {"Done", "BadTemplate", "ImportNameTooLong", "WriteFailed",
                                    "WriteInterrupted"};
  *os << kNames[static_cast<int>(result)];
}

std::string GenerateBuiltin(std::string_view templateName, std::string_view eventFileText,
                            std::string_view algName, std::optional<std::string_view> viewName) {
  std::optional<std::string_view> text = TemplateBundle::Get().LookUp(templateName);
  if (!text) {
    ADD_FAILURE() << "no built-in template " << templateName;
    return "";
  }
  EventFile file;
  if (std::optional<Diagnostic> error =
          EventFile::Parse(*MemoryReader(std::string(eventFileText)), file)) {
    ADD_FAILURE() << "event file does not parse: " << Shown(*error);
    return "";
  }
  MemoryWriter out;
  Template::Result result = Template::Generate(file, algName, viewName, *text, out);
  EXPECT_EQ(result, Template::Result::Done) << "expanding " << templateName;
  return out.text();
}

}  // namespace tessel
