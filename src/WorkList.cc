/*
 * Holds the template tables for the sets of units as compile-time constants and answers questions
 * about them. WorkListOf hands out a view of a table without copying it, so the span stays valid
 * for the whole run. AllTemplateNames gathers its names through WorkListOf, so a new table entry
 * reaches it with no further change.
 */
#include "WorkList.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tessel {
namespace {

constexpr WorkListEntry kDefaultTable[] = {
    {"AlgClass.i3", ""},
    {"AlgClass.m3", ""},
    {"ViewClass.i3", ""},
    {"ViewClass.m3", ""},
    {"IE.i3", ""},
    {"IE.m3", ""},
    {"DataView.i3", ""},
    {"DataView.m3", ""},
    {"TranscriptView.i3", ""},
    {"TranscriptView.m3", ""},
    {"TranscriptView.lay", ""},
    {"EventData.lay", ""},
};

// The default list with the 3-D interesting-event units under their 2-D names,
// and the 3-D view class added.
constexpr auto k3DTable = [] {
  // The copy fills slots 0 to 11; the two spare slots, 12 and 13, take the 3-D view class below.
  std::array<WorkListEntry, std::size(kDefaultTable) + 2> table{};
  std::copy(std::begin(kDefaultTable), std::end(kDefaultTable), table.begin());
  for (WorkListEntry& entry : table) {
    // The suffix keeps the 2-D name: with the prefix Sort, the template IE3D.i3 makes SortIE.i3.
    if (entry.templateName == "IE.i3") entry = {"IE3D.i3", "IE.i3"};
    if (entry.templateName == "IE.m3") entry = {"IE3D.m3", "IE.m3"};
  }
  table[std::size(kDefaultTable)] = {"ViewClass3D.i3", "3DViewClass.i3"};
  table[std::size(kDefaultTable) + 1] = {"ViewClass3D.m3", "3DViewClass.m3"};
  return table;
}();

constexpr WorkListEntry kParloTable[] = {{"ParloView.i3", ""}, {"ParloView.m3", ""}};
constexpr WorkListEntry kParlo3DTable[] = {{"Parlo3DView.i3", ""}, {"Parlo3DView.m3", ""}};
constexpr WorkListEntry kLineoTable[] = {{"LineoView.i3", ""}, {"LineoView.m3", ""}};

}  // namespace

std::span<const WorkListEntry> WorkListOf(UnitSet units) {
  switch (units) {
    case UnitSet::Default: return kDefaultTable;
    case UnitSet::ThreeD: return k3DTable;
    case UnitSet::Parlo: return kParloTable;
    case UnitSet::Parlo3D: return kParlo3DTable;
    case UnitSet::Lineo: return kLineoTable;
  }
  return {};  // only for a value that names no set
}

bool IsViewSet(UnitSet units) {
  switch (units) {
    case UnitSet::Default:
    case UnitSet::ThreeD: return false;
    case UnitSet::Parlo:
    case UnitSet::Parlo3D:
    case UnitSet::Lineo: return true;
  }
  return false;  // only for a value that names no set
}

std::vector<std::string_view> AllTemplateNames() {
  std::vector<std::string_view> names;
  for (UnitSet units : kUnitSets) {
    for (const WorkListEntry& entry : WorkListOf(units)) {
      // The default and 3-D sets share ten templates, so a name is added only when first met.
      if (std::find(names.begin(), names.end(), entry.templateName) == names.end()) {
        names.push_back(entry.templateName);
      }
    }
  }
  return names;
}

}  // namespace tessel
