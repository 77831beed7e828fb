#include "CompiledTemplate.h"

#include <cassert>

namespace tessel::Template {

const CompiledTemplate* CompiledNamed(std::string_view name) {
  for (const CompiledTemplate& compiled : CompiledTemplates()) {
    if (compiled.name == name) return &compiled;
  }
  return nullptr;
}

Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, const CompiledTemplate& compiled,
                std::string_view text, Writer& out, Fault* fault) {
  assert(text.size() == compiled.size);
  Compiled expansion({file, algName, viewName}, text, out);
  try {
    compiled.expand(expansion);
  } catch (const Stop& stop) {
    // The compiler takes no template that could fault otherwise; as in the
    // interpreter, a name that grew too long is dropped, with nothing before
    // it left to write.
    if (stop.result == Result::ImportNameTooLong && fault) {
      *fault = Located(stop, text, expansion.directive());
    }
    return stop.result;
  }
  return Result::Done;
}

}  // namespace tessel::Template
