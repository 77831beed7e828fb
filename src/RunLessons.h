// What the run's units teach the event-file check: the lessons of their
// templates (StoredLessons.h), with the algorithm and view names filled in.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Lessons.h"
#include "StoredLessons.h"
#include "UnitTemplate.h"

namespace tessel {

// A scope's names view its lesson's, where they are stored as the run
// needs them, or else Learned's lists.
struct LearnedScope {
  std::size_t unit = 0;
  int style = -1;   // -1: one scope in the run; otherwise one for each event of this style
  int parent = -1;  // in Learned::scopes
  std::span<const LessonFixed> fixed;
  std::span<const LessonPattern> events;  // LessonPattern::styles: of the events that make each
  std::span<const LessonPattern> args;
  bool modelImports = false;  // the event file's imports are declared here
};

// How a unit writes one kind of model name: at all, at the start of a
// name, as a whole name, as a whole declared name. The units say where.
struct HoleUse {
  std::optional<std::size_t> written, atStart, bare, declared;
};

struct UnitImports {
  std::span<const std::string_view> fixed;  // into Learned::importNames
  bool model = false;
};

struct Learned {
  std::vector<LearnedScope> scopes;
  // The names of the scopes that a run fills in or merges, made at their
  // full size at once, so that the scopes' views of them never move.
  std::vector<LessonFixed> fixed;
  std::vector<LessonPattern> patterns;
  std::vector<UnitImports> imports;           // per unit
  std::vector<std::string_view> importNames;  // into a lesson or texts
  // Where each style's types and print procedures are written: unit and scope.
  std::array<std::vector<std::pair<std::size_t, int>>, kStyles> typeSites, procSites;
  std::array<HoleUse, kStyles> eventUse, argUse;
  HoleUse algUse, viewUse, importUse;
  // The lessons made in this run.
  std::vector<std::unique_ptr<MadeLesson>> lessons;
  // The names filled in with the algorithm or view name, which the scopes'
  // names view: reserved at the start for all of them, so it never moves.
  std::string texts;
};

// What the units teach, for the algorithm and view names; a unit whose
// template does not expand, or which is no Modula-3 unit, teaches nothing.
Learned Learn(std::string_view alg, std::optional<std::string_view> view,
              std::span<const UnitTemplate> units);

}  // namespace tessel
