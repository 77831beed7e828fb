#include "TemplateBundle.h"

namespace tessel {

TemplateBundle& TemplateBundle::Get() {
  static TemplateBundle bundle(BuiltinTemplates());
  return bundle;
}

std::optional<std::string_view> TemplateBundle::LookUp(std::string_view name) {
  for (const StoredTemplate& stored : stored_) {
    if (stored.name == name) return stored.content;
  }
  return std::nullopt;
}

}  // namespace tessel
