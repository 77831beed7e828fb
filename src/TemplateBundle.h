// The templates built into the program.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tessel {

// A collection of named texts: all that the driver needs of built-in templates.
class NamedTexts {
 public:
  // The text of that exact name, if there is one.
  virtual std::optional<std::string_view> LookUp(std::string_view name) = 0;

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

// The stored templates by name. A text is handed out as a view of the bytes
// the build embedded, which last for the whole run.
class TemplateBundle final : public NamedTexts {
 public:
  explicit TemplateBundle(std::span<const StoredTemplate> stored) : stored_(stored) {}

  // The one bundle of the built-in templates.
  static TemplateBundle& Get();

  std::optional<std::string_view> LookUp(std::string_view name) override;

 private:
  std::span<const StoredTemplate> stored_;
};

}  // namespace tessel
