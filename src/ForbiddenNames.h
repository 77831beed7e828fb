// What the scopes of the run's units forbid the event file's names to be,
// made once for a check: the fixed names each pattern of a model name must
// not make, and the pairs of patterns through which two names make one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EventFile.h"
#include "Findings.h"
#include "NameTable.h"
#include "Quoting.h"
#include "RunLessons.h"
#include "StoredLessons.h"
#include "UnitTemplate.h"

namespace tessel {

// The tables, and what making them says: a name that a scope has twice, an
// import that a scope declares already. The check of each event, which
// derives from it, reads them and says what the events make of them.
class ForbiddenNames {
 protected:
  // A pattern: the name of an event, argument or import between a prefix
  // and a suffix.
  using Name = LessonPattern;
  using FixedName = LessonFixed;  // its text into a lesson, Learned::texts or the event file
  using Origin = LessonOrigin;

  // The pattern through which two events of the same name make one name
  // twice, and its unit.
  struct SameName {
    std::size_t unit;
    const Name* pattern;
  };

  struct Clash {
    std::string unit;
    std::string name;
    std::string other;
  };

  // A fixed name that a model name must not be, where it is declared; made
  // into a Clash only for a warning.
  struct Forbidden {
    std::size_t unit;
    FixedName name;
  };

  struct EventPair {
    const Name* a;
    unsigned stylesA;
    const Name* b;
    unsigned stylesB;
    std::size_t unit;
    bool slices;  // b's name is a slice of a's
    // Where it slices, what an event's name must start and end with.
    std::string_view head, tail;
  };
  struct ArgPair {
    const Name* arg;
    const Name* other;
    std::size_t unit;
  };
  // What the scopes made once per event of one style ask of its arguments.
  struct StyleScope {
    std::optional<std::size_t> argsDeclaredIn;
    NameTable<std::uint32_t> forbiddenArgs;            // the number of its Forbidden
    std::array<std::uint32_t, 256> forbiddenFirsts{};  // Shapes
    std::vector<ArgPair> argEventPairs;
    std::vector<ArgPair> argArgPairs;
  };

  ForbiddenNames(const EventFile& file, const Learned& learned, std::string_view alg,
                 std::span<const UnitTemplate> units)
      : file_(file), learned_(learned), alg_(alg), units_(units) {
    IndexImports();
  }

  std::size_t Warn(Code code, Place place, std::string text) {
    return findings_.Warn(code, place, std::move(text));
  }

  // A unit's name, which holds the algorithm and view names, taken from file names.
  std::string Unit(std::size_t unit) const { return ShownForMessage(units_[unit].outputName); }

  const Forbidden& Kept(std::uint32_t number) const { return forbidden_[number - 1]; }

  // The lengths of a set's names, such as the forbidden ones, by first
  // letter: most names are known to be outside the set without a look-up.
  using Shapes = std::array<std::uint32_t, 256>;

  static std::uint32_t LengthBit(std::string_view name) {
    return 1u << std::min<std::size_t>(name.size(), 31);
  }

  static void AddShape(Shapes& shapes, std::string_view name) {
    shapes[static_cast<unsigned char>(name[0])] |= LengthBit(name);
  }

  static bool MayBeAmong(const Shapes& shapes, std::string_view name) {
    return !name.empty() && (shapes[static_cast<unsigned char>(name[0])] & LengthBit(name)) != 0;
  }

  // What a scope's fixed name is, for a clash message.
  std::string Where(const FixedName& name) const;

  Clash ClashOf(const Forbidden& forbidden) const;

  // What a warning of a clash says.
  std::string ClashText(const std::string& subject, const Clash& clash, std::string_view fix) const;

  // Fixed names of every scope, the event file's imports among them, and
  // what each pattern of a model name must therefore not be.
  void ScopesOfTheRun();

  const EventFile& file_;
  const Learned& learned_;
  std::string_view alg_;
  std::span<const UnitTemplate> units_;
  Findings findings_;
  // The names that an event must not have, with the number of the Forbidden
  // that says why for each style; 0 for a style that may have it.
  NameTable<std::array<std::uint32_t, kStyles>> forbiddenEvents_;
  std::vector<Forbidden> forbidden_;
  Shapes forbiddenFirsts_{};
  // The event file's imports by name.
  struct ImportName {
    std::string_view operator()(const EventFile::Import& import) const { return import.name; }
  };
  using ImportIndex = NameIndex<EventFile::Import, ImportName>;
  ImportIndex fileImports_;
  Shapes importShapes_{};
  std::vector<std::uint32_t> distinctImports_;  // the first import of each name
  std::array<std::array<std::optional<SameName>, kStyles>, kStyles> sameNameClash_;
  std::vector<EventPair> eventPairs_;
  std::array<StyleScope, kStyles> styleScopes_;

 private:
  void IndexImports();

  // Room for every forbidden name that the scopes may make: one for each
  // pattern and fixed name.
  void Reserve();

  // The event file's imports as names of a scope that declares them, each
  // once, since the writer imports a name once: those that the scope imports
  // itself are left out, and those that it declares clash. The scope's names
  // are looked up among the imports, so that each list is passed once.
  void ModelImports(const LearnedScope& scope, std::span<const FixedName> own,
                    std::vector<FixedName>& imports);

  void ForbidEvent(const Name& pattern, unsigned styles, std::size_t unit, const FixedName& f);

  void ForbidArg(StyleScope& style, const Name& pattern, std::size_t unit, const FixedName& f);

  // The number (from 1) of a kept Forbidden.
  std::uint32_t Keep(std::size_t unit, const FixedName& f);

  // An import that a scope declares already.
  void ImportClash(const LearnedScope& scope, const FixedName& declared,
                   const EventFile::Import& import);

  // A name made of the algorithm or view name that the scope has twice.
  void RunNameClashes(const LearnedScope& scope, std::span<const FixedName> fixed);

  // Two patterns of one scope through which two events make the same name.
  void GlobalPairs(const LearnedScope& scope);

  std::vector<std::string_view> made_;  // RunNameClashes's, kept for its room
  // What a scope's own names are of each of the file's imports, for ModelImports.
  struct OwnName {
    bool imported = false;
    const FixedName* declared = nullptr;
  };
  std::vector<OwnName> ownNames_;
};

}  // namespace tessel
