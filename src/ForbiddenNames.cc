/*
 * Builds the tables that tell which event and argument names would collide with other names in the
 * run's units. IndexImports runs in the constructor; ScopesOfTheRun then passes over the learned
 * scopes, joins their fixed names with the event file's imports, and matches these against the
 * patterns to fill forbiddenEvents_ and the forbiddenArgs of a style, whose numbers lead into
 * forbidden_. Pairs of patterns that may meet are stored for later comparison. Clashes that need
 * no event name, through an import or the algorithm name, are warned of at once.
 */
#include "ForbiddenNames.h"

#include <algorithm>

namespace tessel {

void ForbiddenNames::IndexImports() {
  fileImports_.Reset(file_.imports);
  for (std::size_t i = 0; i < file_.imports.size(); ++i) {
    std::string_view name = file_.imports[i].name;
    // Later imports of the same name are skipped, so an index in distinctImports_ is the one that
    // First returns for that name.
    if (fileImports_.First(name) != i) continue;
    distinctImports_.push_back(static_cast<std::uint32_t>(i));
    // AddShape reads the first character, which an empty name does not have.
    if (!name.empty()) AddShape(importShapes_, name);
  }
}

std::string ForbiddenNames::Where(const FixedName& name) const {
  switch (name.origin) {
    case Origin::Declared:
      return name.fromRunNames ? "the template derives it from the algorithm or view name"
                               : "the template declares it too";
    case Origin::Imported: return "the template imports it";
    case Origin::ModelImport: return "the event file imports it";
  }
  return "";
}

ForbiddenNames::Clash ForbiddenNames::ClashOf(const Forbidden& forbidden) const {
  return {Unit(forbidden.unit), std::string(forbidden.name.text), Where(forbidden.name)};
}

std::string ForbiddenNames::ClashText(const std::string& subject, const Clash& clash,
                                      std::string_view fix) const {
  return subject + " makes " + clash.unit + " declare " + QuotedForMessage(clash.name) +
         " twice in one scope, where " + clash.other + ": " + std::string(fix);
}

void ForbiddenNames::ScopesOfTheRun() {
  Reserve();
  std::vector<FixedName> imports;  // of the event file, in the scope at hand
  for (const LearnedScope& scope : learned_.scopes) {
    std::span<const FixedName> own = scope.fixed;
    imports.clear();
    if (scope.modelImports) ModelImports(scope, own, imports);
    // The event file's imports come last, and have warnings of their own.
    RunNameClashes(scope, own);
    const std::span<const FixedName> fixed[] = {own, imports};
    for (const Name& pattern : scope.events) {
      for (std::span<const FixedName> names : fixed) {
        for (const FixedName& f : names) ForbidEvent(pattern, pattern.styles, scope.unit, f);
      }
    }
    // A negative style marks a scope that belongs to no single style: there events can meet one
    // another, and the argument tables are left alone.
    if (scope.style < 0) {
      GlobalPairs(scope);
      continue;
    }
    StyleScope& style = styleScopes_[static_cast<std::size_t>(scope.style)];
    std::span<const Name> args = scope.args;
    for (const Name& arg : args) {
      if (!style.argsDeclaredIn) style.argsDeclaredIn = scope.unit;
      for (std::span<const FixedName> names : fixed) {
        for (const FixedName& f : names) ForbidArg(style, arg, scope.unit, f);
      }
      // The pairs hold pointers to the scope's patterns, not copies, so the patterns must outlive
      // these tables.
      for (const Name& event : scope.events)
        style.argEventPairs.push_back({&arg, &event, scope.unit});
      for (const Name& other : args) {
        // Two arguments get an entry in both orders; only the pairing of an argument with itself
        // is left out.
        if (&other != &arg) style.argArgPairs.push_back({&arg, &other, scope.unit});
      }
    }
  }
}

void ForbiddenNames::Reserve() {
  std::size_t events = 0;
  std::array<std::size_t, kStyles> args{};
  for (const LearnedScope& scope : learned_.scopes) {
    // An upper bound, as if no import were left out and every pattern matched every name. Two
    // events with three fixed names and one import reserve 2 * (3 + 1) = 8.
    std::size_t fixed = scope.fixed.size() + file_.imports.size();
    events += scope.events.size() * fixed;
    if (scope.style >= 0) args[static_cast<std::size_t>(scope.style)] += scope.args.size() * fixed;
  }
  forbiddenEvents_.Reserve(events);
  std::size_t all = events;
  for (std::size_t s = 0; s < kStyles; ++s) {
    styleScopes_[s].forbiddenArgs.Reserve(args[s]);
    all += args[s];
  }
  forbidden_.reserve(all);
}

void ForbiddenNames::ModelImports(const LearnedScope& scope, std::span<const FixedName> own,
                                  std::vector<FixedName>& imports) {
  // Clears what the preceding scope left; the slots go by import index.
  ownNames_.assign(file_.imports.size(), {});
  for (const FixedName& f : own) {
    if (!MayBeAmong(importShapes_, f.text)) continue;
    std::size_t first = fileImports_.First(f.text);
    if (first == ImportIndex::kNone) continue;
    OwnName& name = ownNames_[first];
    if (f.origin == Origin::Imported) {
      name.imported = true;
    } else if (!name.declared) {
      name.declared = &f;
    }
  }
  for (std::uint32_t i : distinctImports_) {
    const EventFile::Import& import = file_.imports[i];
    // When a scope both imports and declares a name, the import wins and no clash is reported.
    if (ownNames_[i].imported) continue;
    imports.push_back({import.name, Origin::ModelImport, false});
    if (const FixedName* declared = ownNames_[i].declared) ImportClash(scope, *declared, import);
  }
}

// Match yields the event name that would turn the pattern into this fixed name: with the suffix
// "Args", the fixed name "FooArgs" bars an event "Foo".
void ForbiddenNames::ForbidEvent(const Name& pattern, unsigned styles, std::size_t unit,
                                 const FixedName& f) {
  std::optional<std::string_view> name = pattern.Match(f.text);
  if (!name) return;
  AddShape(forbiddenFirsts_, *name);
  std::array<std::uint32_t, kStyles>& firsts = forbiddenEvents_[*name];
  std::uint32_t made = 0;
  for (std::size_t s = 0; s < kStyles; ++s) {
    // A style that already has a number keeps it, so a warning cites the first scope that forbade
    // the name.
    if (!(styles & (1u << s)) || firsts[s]) continue;
    // Zero can stand for "not kept yet" because Keep numbers from 1. The styles filled here share
    // one entry.
    if (!made) made = Keep(unit, f);
    firsts[s] = made;
  }
}

void ForbiddenNames::ForbidArg(StyleScope& style, const Name& pattern, std::size_t unit,
                               const FixedName& f) {
  std::optional<std::string_view> name = pattern.Match(f.text);
  if (!name) return;
  AddShape(style.forbiddenFirsts, *name);
  std::uint32_t& first = style.forbiddenArgs[*name];
  if (!first) first = Keep(unit, f);
}

std::uint32_t ForbiddenNames::Keep(std::size_t unit, const FixedName& f) {
  forbidden_.push_back({unit, f});
  // The size after the push is one more than the new index; Kept takes the 1 off again.
  return static_cast<std::uint32_t>(forbidden_.size());
}

void ForbiddenNames::ImportClash(const LearnedScope& scope, const FixedName& declared,
                                 const EventFile::Import& import) {
  std::string name(import.name);
  Warn(Code::NameClash, {import.line, import.name},
       ClashText("IMPORT " + ShownForMessage(name), {Unit(scope.unit), name, Where(declared)},
                 "remove the import, which the unit cannot take"));
}

void ForbiddenNames::RunNameClashes(const LearnedScope& scope, std::span<const FixedName> fixed) {
  // A clash needs a name made of the algorithm or view name, so only the
  // texts of those are looked for.
  made_.clear();
  for (const FixedName& f : fixed) {
    if (f.fromRunNames) made_.push_back(f.text);
  }
  for (std::size_t i = 0; i < fixed.size() && !made_.empty(); ++i) {
    const FixedName& f = fixed[i];
    if (std::find(made_.begin(), made_.end(), f.text) == made_.end()) continue;
    auto same = [&f](const FixedName& g) { return g.text == f.text; };
    // Only the names before i are searched, so a name present three times is compared twice, both
    // times with its first occurrence.
    auto earlier =
        std::find_if(fixed.begin(), fixed.begin() + static_cast<std::ptrdiff_t>(i), same);
    if (earlier == fixed.begin() + static_cast<std::ptrdiff_t>(i)) continue;
    const FixedName& first = *earlier;
    if (!f.fromRunNames && !first.fromRunNames) continue;
    // Two procedures of one name are no clash when at least one is inherited, as the other is
    // taken to implement it.
    bool implemented = f.procedure && first.procedure && (f.inherited || first.inherited);
    if (implemented) continue;
    if (f.origin == Origin::Imported && first.origin == Origin::Imported) continue;
    // The message explains the partner of the name made from the run's names; when both are so
    // made, that is the earlier one.
    const FixedName& other = f.fromRunNames ? first : f;
    Warn(Code::NameClash, {},
         ClashText("the algorithm name " + QuotedForMessage(alg_),
                   {Unit(scope.unit), std::string(f.text), Where(other)},
                   "rename the file, for example to " + ShownForMessage(alg_) + "Alg.evt"));
  }
}

void ForbiddenNames::GlobalPairs(const LearnedScope& scope) {
  std::span<const Name> events = scope.events;
  if (events.empty()) return;
  for (std::size_t i = 0; i < events.size(); ++i) {
    for (std::size_t j = 0; j < events.size(); ++j) {
      const Name& a = events[i];
      const Name& b = events[j];
      unsigned stylesA = a.styles, stylesB = b.styles;
      // Through one pattern only two events of the same name can clash, so the styles they may
      // have are all that counts. The first scope and pattern found for two styles are kept.
      if (i == j) {
        for (int s = 0; s < kStyles; ++s) {
          for (int t = 0; t < kStyles; ++t) {
            bool both = (stylesA & (1u << s)) && (stylesA & (1u << t));
            auto& clash = sameNameClash_[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)];
            if (both && !clash) clash = SameName{scope.unit, &a};
          }
        }
        continue;
      }
      // One text can start with both prefixes only if one of them begins the other, and likewise
      // at the end for suffixes: "On" and "Off" can never meet, "Get" and "GetAll" may.
      bool prefixes = a.prefix.starts_with(b.prefix) || b.prefix.starts_with(a.prefix);
      bool suffixes = a.suffix.ends_with(b.suffix) || b.suffix.ends_with(a.suffix);
      if (!prefixes || !suffixes) continue;
      // When b's prefix and suffix hold a's, the other event's name is a
      // slice of this one's ("FooArgs" against "Foo" for "" and "Args"); that
      // way round alone is enough, and costs no copy.
      bool slices = b.prefix.starts_with(a.prefix) && b.suffix.ends_with(a.suffix);
      bool reverseSlices = a.prefix.starts_with(b.prefix) && a.suffix.ends_with(b.suffix);
      // If only the reverse slices, the turn with i and j swapped stores the pair. If neither
      // does, as with a prefix "Do" against a suffix "Args", both turns store it with slices
      // false.
      if (slices || !reverseSlices) {
        eventPairs_.push_back({&a, stylesA, &b, stylesB, scope.unit, slices, {}, {}});
        EventPair& pair = eventPairs_.back();
        if (slices) {
          // With a as "Get" and b as "GetAll" and "Args" around the name, head is "All" and tail
          // is "Args": a's event AllFooArgs and b's event Foo both make GetAllFooArgs.
          pair.head = b.prefix.substr(a.prefix.size());
          pair.tail = b.suffix.substr(0, b.suffix.size() - a.suffix.size());
        }
      }
    }
  }
}

}  // namespace tessel
