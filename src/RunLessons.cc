#include "RunLessons.h"

#include <algorithm>

#include "TemplateBundle.h"

namespace tessel {
namespace {

// A pattern: the name of an event, argument or import between a prefix and
// a suffix.
using Name = LessonPattern;
using FixedName = LessonFixed;  // its text into a lesson, Learned::texts or the event file
using Origin = LessonOrigin;

class Teacher {
 public:
  Teacher(Learned& learned, std::string_view alg, std::string_view view)
      : learned_(learned), alg_(alg), view_(view) {}

  // A module's own scope holds the declarations of its interface too.
  void Unit(std::size_t unit, const LessonUnit& lesson, const LessonUnit* exported) {
    NoteUses(unit, lesson.uses);
    UnitImports& imports = learned_.imports[unit];
    std::size_t first = learned_.importNames.size();
    for (const LessonName& name : lesson.imports) {
      if (name.hole == static_cast<std::uint8_t>(Hole::Import)) imports.model = true;
      if (!name.hole) learned_.importNames.push_back(Text(name.prefix, name.fill));
    }
    imports.fixed = std::span<const std::string_view>(learned_.importNames).subspan(first);
    auto base = static_cast<int>(learned_.scopes.size());
    for (std::size_t k = 0; k < lesson.scopes.size(); ++k) {
      const LessonScope& scope = lesson.scopes[k];
      LearnedScope& learned = learned_.scopes.emplace_back();
      learned.unit = unit;
      learned.style = scope.style;
      learned.parent = scope.parent >= 0 ? base + scope.parent : -1;
      learned.modelImports = scope.modelImports;
      const LessonUnit* inherits = k == 0 && exported ? exported : nullptr;
      if (scope.asStored && !inherits) {
        learned.fixed = FixedOf(lesson, scope);
        learned.events = EventsOf(lesson, scope);
        learned.args = ArgsOf(lesson, scope);
      } else {
        Settle(learned, lesson, scope, inherits);
      }
    }
    for (const LessonSite& site : lesson.sites) {
      (site.printProc ? learned_.procSites : learned_.typeSites)[site.style].emplace_back(
          unit, base + static_cast<int>(site.scope));
    }
  }

  // What the names filled in for a lesson take at most: a marker is six
  // characters, and each becomes the algorithm or view name.
  static std::size_t FilledSize(const LessonUnit& lesson, std::size_t longest) {
    std::size_t size = 0;
    auto add = [&](std::string_view text) { size += text.size() + text.size() / 6 * longest; };
    for (const LessonName& name : lesson.imports) {
      if (name.fill) add(name.prefix);
    }
    for (const FixedName& name : lesson.fixed) {
      if (name.fromRunNames) add(name.text);
    }
    for (const Name& pattern : lesson.patterns) {
      if (!pattern.fill) continue;
      add(pattern.prefix);
      add(pattern.suffix);
    }
    return size;
  }

 private:
  static std::span<const FixedName> FixedOf(const LessonUnit& lesson, const LessonScope& scope) {
    return lesson.fixed.subspan(scope.first, scope.last - scope.first);
  }
  static std::span<const Name> EventsOf(const LessonUnit& lesson, const LessonScope& scope) {
    return lesson.patterns.subspan(scope.events, scope.args - scope.events);
  }
  static std::span<const Name> ArgsOf(const LessonUnit& lesson, const LessonScope& scope) {
    return lesson.patterns.subspan(scope.args, scope.end - scope.args);
  }

  // The scope's names with the algorithm and view names filled in, the
  // patterns that are then the same merged, and those of the interface the
  // module exports after its own.
  void Settle(LearnedScope& learned, const LessonUnit& lesson, const LessonScope& scope,
              const LessonUnit* inherits) {
    std::vector<FixedName>& fixed = learned_.fixed;
    std::size_t first = fixed.size();
    for (FixedName name : FixedOf(lesson, scope)) {
      name.text = Text(name.text, name.fromRunNames);
      fixed.push_back(name);
    }
    const LessonScope* theirs = inherits ? &inherits->scopes[0] : nullptr;
    if (theirs) {
      for (FixedName name : FixedOf(*inherits, *theirs)) {
        if (name.origin == Origin::Imported) continue;
        name.text = Text(name.text, name.fromRunNames);
        name.inherited = true;
        fixed.push_back(name);
      }
      learned.modelImports = learned.modelImports || theirs->modelImportsInherited;
    }
    learned.fixed = std::span<const FixedName>(fixed).subspan(first);
    std::vector<Name>& patterns = learned_.patterns;
    first = patterns.size();
    for (const Name& pattern : EventsOf(lesson, scope)) Merge(first, pattern);
    if (theirs) {
      for (const Name& pattern : EventsOf(*inherits, *theirs)) {
        if (!pattern.imported) Merge(first, pattern);
      }
    }
    learned.events = std::span<const Name>(patterns).subspan(first);
    first = patterns.size();
    for (const Name& pattern : ArgsOf(lesson, scope)) Merge(first, pattern);
    learned.args = std::span<const Name>(patterns).subspan(first);
  }

  // Adds the pattern, filled in, to those from first on, or its styles to
  // the same one there.
  void Merge(std::size_t first, Name pattern) {
    pattern.prefix = Text(pattern.prefix, pattern.fill);
    pattern.suffix = Text(pattern.suffix, pattern.fill);
    std::vector<Name>& patterns = learned_.patterns;
    for (std::size_t i = first; i < patterns.size(); ++i) {
      if (patterns[i].SamePattern(pattern)) {
        patterns[i].styles |= pattern.styles;
        return;
      }
    }
    patterns.push_back(pattern);
  }

  void NoteUses(std::size_t unit, std::uint64_t uses) {
    for (int kind = 0; kind < kUseKinds; ++kind) {
      if (!(uses >> (kWays * kind) & ((1u << kWays) - 1))) continue;
      HoleUse& use = UseOf(kind);
      for (auto [way, where] : {std::pair{Way::Written, &use.written},
                                {Way::AtStart, &use.atStart},
                                {Way::Bare, &use.bare},
                                {Way::Declared, &use.declared}}) {
        if ((uses & UseBit(kind, way)) && !*where) *where = unit;
      }
    }
  }

  HoleUse& UseOf(int kind) {
    if (kind == 0) return learned_.algUse;
    if (kind == 1) return learned_.viewUse;
    if (kind == 2) return learned_.importUse;
    if (kind < 3 + kStyles) return learned_.eventUse[static_cast<std::size_t>(kind - 3)];
    return learned_.argUse[static_cast<std::size_t>(kind - 3 - kStyles)];
  }

  // The text with the algorithm and view names in place of their markers.
  std::string_view Text(std::string_view text, bool fill) { return fill ? Filled(text) : text; }

  std::string_view Filled(std::string_view text) {
    std::string& texts = learned_.texts;
    std::size_t start = texts.size();
    AppendFilled(texts, text, alg_, view_);
    return std::string_view(texts).substr(start);
  }

  Learned& learned_;
  std::string_view alg_, view_;
};

// The lesson that the build made of the built-in template that unit's is, or
// one made now and kept in made. Comparing the texts costs a few microseconds,
// far less than learning.
const LessonUnit* LessonOf(const UnitTemplate& unit, bool withView,
                           std::vector<std::unique_ptr<MadeLesson>>& made) {
  if (BuiltinCopyOf(unit.templateName, unit.text)) {
    for (const LessonUnit& lesson : BuiltinLessons()) {
      if (lesson.templateName == unit.templateName && lesson.withView == withView) return &lesson;
    }
  }
  std::unique_ptr<MadeLesson> lesson = MakeLesson(unit.outputName, unit.text, withView);
  if (!lesson) return nullptr;
  return &made.emplace_back(std::move(lesson))->unit;
}

// The interface among lessons that the module lesson exports, or nothing.
const LessonUnit* ExportedBy(const LessonUnit& lesson, std::span<const LessonUnit* const> lessons) {
  const LessonUnit* exported = nullptr;
  if (lesson.isInterface) return exported;
  for (const LessonUnit* other : lessons) {
    if (other && other->isInterface && other->name == lesson.name) exported = other;
  }
  return exported;
}

}  // namespace

Learned Learn(std::string_view alg, std::optional<std::string_view> view,
              std::span<const UnitTemplate> units) {
  Learned learned;
  learned.imports.resize(units.size());
  std::vector<const LessonUnit*> lessons(2 * units.size());  // each unit's, then its interface's
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsModula3Unit(units[i].outputName))
      lessons[i] = LessonOf(units[i], view.has_value(), learned.lessons);
  }
  std::span<const LessonUnit* const> own(lessons.data(), units.size());
  // Every list is made at its full size at once.
  std::size_t scopes = 0, fixed = 0, patterns = 0, imports = 0, filled = 0;
  std::size_t longest = std::max(alg.size(), view.value_or("").size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!lessons[i]) continue;
    const LessonUnit* exported = lessons[units.size() + i] = ExportedBy(*lessons[i], own);
    for (const LessonUnit* lesson : {lessons[i], exported}) {
      if (!lesson) continue;
      fixed += lesson->fixed.size();
      patterns += lesson->patterns.size();
      filled += Teacher::FilledSize(*lesson, longest);
    }
    scopes += lessons[i]->scopes.size();
    imports += lessons[i]->imports.size();
  }
  learned.scopes.reserve(scopes);
  learned.fixed.reserve(fixed);
  learned.patterns.reserve(patterns);
  learned.importNames.reserve(imports);
  learned.texts.reserve(filled);
  Teacher teacher(learned, alg, view.value_or(""));
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (lessons[i]) teacher.Unit(i, *lessons[i], lessons[units.size() + i]);
  }
  return learned;
}

}  // namespace tessel
