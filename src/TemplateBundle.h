// The templates built into the program.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// A collection of named texts: all that the driver needs of built-in templates.
class NamedTexts {
 public:
  // The text of that exact name, or null.
  virtual const std::string* LookUp(std::string_view name) = 0;

 protected:
  ~NamedTexts() = default;
};

// One template as the build embedded it, from the file of the same name.
struct StoredTemplate {
  std::string_view name;
  std::string_view content;
};

// The embedded templates, generated at build time from src/templates/.
std::span<const StoredTemplate> BuiltinTemplates();

// Each text is built from its stored content when its name is first looked
// up, and kept for the rest of the run.
class TemplateBundle final : public NamedTexts {
 public:
  explicit TemplateBundle(std::span<const StoredTemplate> stored);

  // The one bundle of the built-in templates, made on the first call.
  static TemplateBundle& Get();

  const std::string* LookUp(std::string_view name) override;

 private:
  std::string GetElt(std::size_t index) const;

  std::span<const StoredTemplate> stored_;
  std::vector<std::optional<std::string>> built_;
};

}  // namespace tessel
