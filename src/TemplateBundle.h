// The templates built into the program.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "TemplateCut.h"

namespace tessel {
namespace Template {
struct CompiledTemplate;
}

// A collection of named texts: all that the driver needs of built-in templates.
class NamedTexts {
 public:
  // The text of that exact name, if there is one.
  virtual std::optional<std::string_view> LookUp(std::string_view name) = 0;

  // The steps that the text of that name was cut into ahead of time, which
  // point into the text that LookUp gives; none when it was not.
  virtual Template::StoredSteps StepsOf(std::string_view /*name*/) { return {}; }

  // The function that the build compiled the text of that name into, which
  // expands the text that LookUp gives; none when it did not.
  virtual const Template::CompiledTemplate* CompiledOf(std::string_view /*name*/) {
    return nullptr;
  }

 protected:
  ~NamedTexts() = default;
};

// One template as the build embedded it, from the file of the same name.
struct StoredTemplate {
  std::string_view name;
  std::string_view content;
  // Cut by the compiler from content, for an expansion without origins.
  Template::StoredSteps steps = {};
};

// The embedded templates, generated at build time from src/templates/.
std::span<const StoredTemplate> BuiltinTemplates();

// The built-in template of that name whose text is text byte for byte, such
// as a -templates copy of it; none for an edited or unknown one.
const StoredTemplate* BuiltinCopyOf(std::string_view name, std::string_view text);

// The stored templates by name. A text, and its steps, are handed out as
// views of what the build embedded, which lasts for the whole run.
class TemplateBundle final : public NamedTexts {
 public:
  explicit TemplateBundle(std::span<const StoredTemplate> stored) : stored_(stored) {}

  // The one bundle of the built-in templates.
  static TemplateBundle& Get();

  std::optional<std::string_view> LookUp(std::string_view name) override;
  Template::StoredSteps StepsOf(std::string_view name) override;
  // For a stored template that is a built-in one.
  const Template::CompiledTemplate* CompiledOf(std::string_view name) override;

 private:
  const StoredTemplate* Find(std::string_view name) const;

  std::span<const StoredTemplate> stored_;
};

}  // namespace tessel
