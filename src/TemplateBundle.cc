#include "TemplateBundle.h"

namespace tessel {

TemplateBundle::TemplateBundle(std::span<const StoredTemplate> stored)
    : stored_(stored), built_(stored.size()) {}

TemplateBundle& TemplateBundle::Get() {
  static TemplateBundle bundle(BuiltinTemplates());
  return bundle;
}

const std::string* TemplateBundle::LookUp(std::string_view name) {
  for (std::size_t i = 0; i < stored_.size(); ++i) {
    if (stored_[i].name != name) continue;
    if (!built_[i]) built_[i] = GetElt(i);
    return &*built_[i];
  }
  return nullptr;
}

std::string TemplateBundle::GetElt(std::size_t index) const {
  return std::string(stored_[index].content);
}

}  // namespace tessel
