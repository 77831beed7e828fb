/*
 * Finds templates by exact name with a linear scan over the stored ones, and hands out their text,
 * precut steps or compiled function. An unknown name yields an empty result.
 */
#include "TemplateBundle.h"

#include "CompiledTemplate.h"

namespace tessel {

const StoredTemplate* BuiltinCopyOf(std::string_view name, std::string_view text) {
  for (const StoredTemplate& stored : BuiltinTemplates()) {
    // With the sizes equal from here on, the same data pointer means the same text.
    if (stored.name != name || stored.content.size() != text.size()) continue;
    // The text is most often handed over as the embedded bytes themselves,
    // which then need no comparison.
    if (stored.content.data() == text.data() || stored.content == text) return &stored;
  }
  return nullptr;
}

TemplateBundle& TemplateBundle::Get() {
  static TemplateBundle bundle(BuiltinTemplates());
  return bundle;
}

std::optional<std::string_view> TemplateBundle::LookUp(std::string_view name) {
  const StoredTemplate* stored = Find(name);
  if (!stored) return std::nullopt;
  return stored->content;
}

Template::StoredSteps TemplateBundle::StepsOf(std::string_view name) {
  const StoredTemplate* stored = Find(name);
  return stored ? stored->steps : Template::StoredSteps();
}

const Template::CompiledTemplate* TemplateBundle::CompiledOf(std::string_view name) {
  const StoredTemplate* stored = Find(name);
  // A bundle can be built over any templates, so one that shares a built-in's name but not its
  // bytes must not get the function found by name alone.
  if (!stored || !BuiltinCopyOf(name, stored->content)) return nullptr;
  const Template::CompiledTemplate* compiled = Template::CompiledNamed(name);
  return compiled && compiled->size == stored->content.size() ? compiled : nullptr;
}

const StoredTemplate* TemplateBundle::Find(std::string_view name) const {
  for (const StoredTemplate& stored : stored_) {
    if (stored.name == name) return &stored;
  }
  return nullptr;
}

}  // namespace tessel
