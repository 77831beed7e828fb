// The program that makes the stored lessons has none to start from.
#include "StoredLessons.h"

namespace tessel {

std::span<const LessonUnit> BuiltinLessons() {
  return {};
}

}  // namespace tessel
