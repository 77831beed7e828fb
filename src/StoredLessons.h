// What the event-file check learns from the unit that one template makes of
// the probe file (see Lessons.h), before the algorithm and view names are
// known. The build stores it for the built-in templates, so that a run only
// fills in those names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "EventFile.h"

namespace tessel {

// The names of the model that a lesson's name may hold: the algorithm's, the
// view's, an import's, an event's, an argument's, a type or a print procedure.
enum class Hole : std::uint8_t { Alg, View, Import, Event, Arg, Type, Proc };

// The kinds of model names whose writing a unit teaches, and the ways: bit
// kWays * kind + way of LessonUnit::uses.
enum class Way : std::uint8_t { Written, AtStart, Bare, Declared };
constexpr int kWays = 4;
constexpr int kUseKinds = 3 + 2 * kStyles;  // algorithm, view, import, event and argument by style

constexpr std::uint64_t UseBit(int kind, Way way) {
  return std::uint64_t{1} << (kWays * kind + static_cast<int>(way));
}

// A name that the unit imports, or that one of its scopes declares while the
// lesson is made: fixed (prefix), or one name of the model between prefix and
// suffix. Where fill is set, the fixed parts still hold the markers of the
// algorithm and view names.
struct LessonName {
  std::string_view prefix;
  std::string_view suffix;
  std::uint8_t hole = 0;   // 0 when fixed; else the model's name: Import, Event or Arg of Hole
  std::uint8_t event = 0;  // the probe event whose name (or argument) it is
  bool fill = false;
  bool procedure = false;
  bool imported = false;  // an import, in the unit's own scope

  bool operator==(const LessonName&) const = default;
};

// How a scope comes to declare a fixed name.
enum class LessonOrigin : std::uint8_t { Declared, Imported, ModelImport };

// A name that a scope declares, the same in every run. Where fromRunNames is
// set, the text still holds the markers of the algorithm and view names.
struct LessonFixed {
  std::string_view text;
  LessonOrigin origin = LessonOrigin::Declared;
  bool fromRunNames = false;  // made of the algorithm or view name
  bool procedure = false;     // a procedure, which a module may implement for its interface
  bool inherited = false;     // declared by the interface that the module exports

  bool operator==(const LessonFixed&) const = default;
};

// A name that a scope declares for each name of the model of a kind (hole:
// Import, Event or Arg of Hole): that name between prefix and suffix.
struct LessonPattern {
  std::string_view prefix, suffix;
  std::uint8_t hole = 0;
  std::uint8_t styles = 0;  // of an event's name: of the events that make it, a bit each
  bool fill = false;        // prefix or suffix holds a marker of the algorithm or view name
  bool imported = false;    // an import, which the module does not inherit

  bool operator==(const LessonPattern&) const = default;
  bool SamePattern(const LessonPattern& other) const {
    return prefix == other.prefix && hole == other.hole && suffix == other.suffix;
  }
  // The model's name that makes text, or nothing.
  std::optional<std::string_view> Match(std::string_view text) const {
    if (prefix.empty() && suffix.empty()) return text.empty() ? std::nullopt : std::optional(text);
    if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) ||
        !text.ends_with(suffix)) {
      return std::nullopt;
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  }
};

// A scope's names as the check holds them: what each name is, patterns that
// are the same merged, those that a scope of its style does not take left
// out.
struct LessonScope {
  int style = -1;   // -1: one scope in the run; otherwise one for each event of this style
  int parent = -1;  // in LessonUnit::scopes
  std::uint32_t first = 0, last = 0;  // its fixed names in LessonUnit::fixed
  // Its patterns in LessonUnit::patterns: of events from events to args, then
  // of arguments to end.
  std::uint32_t events = 0, args = 0, end = 0;
  bool modelImports = false;           // the event file's imports are declared here
  bool modelImportsInherited = false;  // and not as imports, so the module inherits them
  // No name needs the algorithm or view name filled in and no pattern is
  // imported, so a run uses the names as they are stored.
  bool asStored = true;

  bool operator==(const LessonScope&) const = default;
};

// Where the unit writes a type or print procedure of an event of the style.
struct LessonSite {
  bool printProc = false;
  std::uint8_t style = 0;
  std::uint32_t scope = 0;

  bool operator==(const LessonSite&) const = default;
};

struct LessonUnit {
  std::string_view templateName;  // of the template, or of the output, it was made of
  bool withView = false;
  std::string_view name;  // the unit's own, with markers
  bool isInterface = false;
  std::uint64_t uses = 0;  // how the unit writes each kind of model name, a bit each
  std::span<const LessonName> imports;
  std::span<const LessonScope> scopes;  // the unit's own first
  std::span<const LessonFixed> fixed;
  std::span<const LessonPattern> patterns;
  std::span<const LessonSite> sites;
};

// Generated at build time; empty in the program that generates it.
std::span<const LessonUnit> BuiltinLessons();

}  // namespace tessel
