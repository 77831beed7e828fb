// Which templates a run expands, and the names of the files that they make.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// Which set of units a run writes; the last option that picks one wins.
enum class UnitSet { Default, ThreeD, Parlo, Parlo3D, Lineo };

// Every set, in the order of the enumeration.
inline constexpr UnitSet kUnitSets[] = {UnitSet::Default, UnitSet::ThreeD, UnitSet::Parlo,
                                        UnitSet::Parlo3D, UnitSet::Lineo};
static_assert(std::size(kUnitSets) == static_cast<std::size_t>(UnitSet::Lineo) + 1);

// A template and the suffix of its output file; an empty suffix is the
// template's own name.
struct WorkListEntry {
  std::string_view templateName;
  std::string_view suffix;

  // The output file's name: the prefix (the view's name, or none) and the suffix.
  std::string OutputName(std::string_view prefix) const {
    return std::string(prefix).append(suffix.empty() ? templateName : suffix);
  }
};

// The templates of a set of units, in the order in which they are written.
std::span<const WorkListEntry> WorkListOf(UnitSet units);

// Whether the set's units are a view's, named after the view file.
bool IsViewSet(UnitSet units);

// Every template that some set of units names, each once.
std::vector<std::string_view> AllTemplateNames();

}  // namespace tessel
