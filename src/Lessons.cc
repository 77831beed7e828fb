#include "Lessons.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EventFile.h"
#include "FileLayer.h"
#include "Modula3Checker.h"
#include "Template.h"

namespace tessel {
namespace {

// ---------------------------------------------------------------------------
// Markers: names of the probe file that say where they came from, such as
// "ZqE3qZ" for the probe's event 3. A generated name "stopAtZqE3qZ" is then
// "stopAt" followed by event 3's name.

constexpr std::string_view kHoleLetters = "LVIEATP";

std::string Marker(Hole hole, int index) {
  return "Zq" + std::string(1, kHoleLetters[static_cast<std::size_t>(hole)]) +
         std::to_string(index) + "qZ";
}

struct Piece {
  std::string_view literal;
  std::optional<Hole> hole;
  int index = 0;
};

bool HasMarker(std::string_view name) {
  return name.find("Zq") != std::string_view::npos;
}

// The pieces of one name. Names hold few markers, so they fit in place and
// decoding allocates nothing; a longer name spills to the heap.
class Pieces {
 public:
  void push_back(const Piece& piece) {
    if (size_ < kInPlace) {
      inPlace_[size_] = piece;
    } else {
      if (spilled_.empty()) {
        spilled_.reserve(2 * kInPlace);
        for (const Piece& p : inPlace_) spilled_.push_back(p);
      }
      spilled_.push_back(piece);
    }
    ++size_;
  }
  std::size_t size() const { return size_; }
  const Piece* begin() const { return size_ <= kInPlace ? inPlace_.data() : spilled_.data(); }
  const Piece* end() const { return begin() + size_; }
  const Piece& operator[](std::size_t i) const { return begin()[i]; }

 private:
  static constexpr std::size_t kInPlace = 6;
  std::array<Piece, kInPlace> inPlace_;
  std::vector<Piece> spilled_;
  std::size_t size_ = 0;
};

// Calls take with each piece of name in turn.
template <typename Take>
void ScanPieces(std::string_view name, Take take) {
  std::size_t start = 0;
  for (std::size_t at = name.find("Zq"); at != std::string_view::npos; at = name.find("Zq", at)) {
    std::size_t letter =
        at + 2 < name.size() ? kHoleLetters.find(name[at + 2]) : std::string_view::npos;
    std::size_t end = at + 3;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    int index = 0;
    if (letter == std::string_view::npos || end == at + 3 || name.substr(end, 2) != "qZ" ||
        std::from_chars(name.data() + at + 3, name.data() + end, index).ec != std::errc()) {
      at += 2;
      continue;
    }
    if (at > start) take(Piece{name.substr(start, at - start), std::nullopt});
    take(Piece{{}, static_cast<Hole>(letter), index});
    start = at = end + 2;
  }
  if (start < name.size()) take(Piece{name.substr(start), std::nullopt});
}

Pieces Decode(std::string_view name) {
  Pieces pieces;
  ScanPieces(name, [&pieces](const Piece& piece) { pieces.push_back(piece); });
  return pieces;
}

// ---------------------------------------------------------------------------
// The probe: one event of each style. Event e has the style kEventStyles[e]
// and the arguments 3e to 3e + 2 in two groups, the second READONLY, with the types
// and print procedures 2e and 2e + 1. A scope made once per event belongs to
// a procedure, method or type named after the event.

constexpr int kProbeEvents = kStyles;
constexpr int kProbeArgs = 3;

// The StyleOf of the probe's event.
int ProbeStyle(int event) {
  return StyleOf(kEventStyles[event].style);
}

int EventOfArg(int arg) {
  return arg / kProbeArgs;
}
int EventOfTypeOrProc(int index) {
  return index / 2;
}

std::string ProbeText() {
  std::string text = "IMPORT " + Marker(Hole::Import, 0) + ";\n";
  for (int e = 0; e < kProbeEvents; ++e) {
    int a = kProbeArgs * e;
    text += std::string(kEventStyles[e].keyword) + " " + Marker(Hole::Event, e) + " (" +
            Marker(Hole::Arg, a) + ", " + Marker(Hole::Arg, a + 1) + ": " +
            Marker(Hole::Type, 2 * e) + " [" + Marker(Hole::Proc, 2 * e) + "]; READONLY " +
            Marker(Hole::Arg, a + 2) + ": " + Marker(Hole::Type, 2 * e + 1) + " [" +
            Marker(Hole::Proc, 2 * e + 1) + "]);\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// What the probe's units teach, before the algorithm and view names are
// known.

// The kind of a piece's name, or -1 for a type or print procedure.
int UseKind(const Piece& piece) {
  switch (*piece.hole) {
    case Hole::Alg: return 0;
    case Hole::View: return 1;
    case Hole::Import: return 2;
    case Hole::Event: return 3 + ProbeStyle(piece.index);
    case Hole::Arg: return 3 + kStyles + ProbeStyle(EventOfArg(piece.index));
    case Hole::Type:
    case Hole::Proc: return -1;
  }
  return -1;
}

// The scan of the unit that a template makes of the probe.
std::optional<m3::UnitScopes> ScanProbe(std::string_view templateText, bool withView) {
  EventFile probe;
  if (EventFile::Parse(*MemoryReader(ProbeText()), probe)) return std::nullopt;
  std::string viewMarker = Marker(Hole::View, 0);
  std::optional<std::string_view> probeView;
  if (withView) probeView = viewMarker;
  MemoryWriter out;
  if (Template::Generate(probe, Marker(Hole::Alg, 0), probeView, templateText, out) !=
      Template::Result::Done) {
    return std::nullopt;
  }
  return m3::ScopesOf(out.text());
}

class LessonMaker {
 public:
  explicit LessonMaker(MadeLesson& lesson) : lesson_(lesson) {}

  void Unit(const m3::UnitScopes& scan) {
    lesson_.unit.name = Keep(scan.name);
    lesson_.unit.isInterface = scan.isInterface;
    NoteUse(scan.name, false);
    for (const std::string& name : scan.imports) {
      Pieces pieces = Decode(name);
      NoteUse(pieces, true);
      if (std::optional<LessonName> learned = NameOf(pieces)) lesson_.imports.push_back(*learned);
    }
    for (std::size_t k = 0; k < scan.scopes.size(); ++k) {
      const m3::Scope& scope = scan.scopes[k];
      int event = EventOf(scope.owner);
      int style = event >= 0 ? ProbeStyle(event) : -1;
      if (style == -1 && scope.parent >= 0)
        style = lesson_.scopes[static_cast<std::size_t>(scope.parent)].style;
      raw_.clear();
      for (const m3::Declaration& d : scope.names) {
        bool isImport = k == 0 && std::find(scan.imports.begin(), scan.imports.end(), d.name) !=
                                      scan.imports.end();
        Declare(d, isImport);
      }
      Settle(style, scope.parent);
    }
    for (const m3::Use& use : scan.uses) {
      NoteUse(use.member, false);
      if (!HasMarker(use.head)) continue;
      Pieces head = Decode(use.head);
      NoteUse(head, false);
      Site(head, use.scope);
    }
    lesson_.unit.imports = lesson_.imports;
    lesson_.unit.scopes = lesson_.scopes;
    lesson_.unit.fixed = lesson_.fixed;
    lesson_.unit.patterns = lesson_.patterns;
    lesson_.unit.sites = lesson_.sites;
  }

 private:
  static std::uint32_t Size(const auto& list) { return static_cast<std::uint32_t>(list.size()); }

  // The scope of the names in raw_ as the check holds it: the fixed names,
  // and the patterns that a scope of its style takes, each once.
  void Settle(int style, int parent) {
    LessonScope& scope = lesson_.scopes.emplace_back();
    scope.style = style;
    scope.parent = parent;
    scope.first = Size(lesson_.fixed);
    std::vector<LessonPattern> events, args;
    for (const LessonName& name : raw_) {
      scope.asStored = scope.asStored && !name.fill;
      if (!name.hole) {
        lesson_.fixed.push_back({name.prefix,
                                 name.imported ? LessonOrigin::Imported : LessonOrigin::Declared,
                                 name.fill, name.procedure, false});
        continue;
      }
      auto hole = static_cast<Hole>(name.hole);
      if (hole == Hole::Import) {
        scope.modelImports = true;
        scope.modelImportsInherited = scope.modelImportsInherited || !name.imported;
        continue;
      }
      if (style >= 0 && ProbeStyle(name.event) != style) continue;
      if (hole == Hole::Arg && style < 0) continue;  // a name per argument of every event: too rare
      // An imported pattern is merged with the others in a run: the module
      // that exports the unit takes only those that are not.
      scope.asStored = scope.asStored && !name.imported;
      LessonPattern pattern{name.prefix, name.suffix, name.hole, 0, name.fill, name.imported};
      if (hole == Hole::Event)
        pattern.styles = static_cast<std::uint8_t>(1u << ProbeStyle(name.event));
      Merge(hole == Hole::Arg ? args : events, pattern);
    }
    scope.last = Size(lesson_.fixed);
    scope.events = Size(lesson_.patterns);
    lesson_.patterns.insert(lesson_.patterns.end(), events.begin(), events.end());
    scope.args = Size(lesson_.patterns);
    lesson_.patterns.insert(lesson_.patterns.end(), args.begin(), args.end());
    scope.end = Size(lesson_.patterns);
  }

  static void Merge(std::vector<LessonPattern>& patterns, const LessonPattern& pattern) {
    for (LessonPattern& known : patterns) {
      if (known.SamePattern(pattern) && known.imported == pattern.imported) {
        known.styles |= pattern.styles;
        return;
      }
    }
    patterns.push_back(pattern);
  }

  std::string_view Keep(std::string text) { return lesson_.texts.emplace_back(std::move(text)); }

  // The probe event that a scope's owner is named after, or -1.
  static int EventOf(std::string_view owner) {
    if (!HasMarker(owner)) return -1;
    for (const Piece& piece : Decode(owner)) {
      if (piece.hole == Hole::Event) return piece.index;
    }
    return -1;
  }

  void Declare(const m3::Declaration& d, bool isImport) {
    if (!HasMarker(d.name)) {
      raw_.push_back({Keep(d.name), {}, 0, 0, false, d.procedure, isImport});
      return;
    }
    Pieces pieces = Decode(d.name);
    NoteUse(pieces, true);
    if (std::optional<LessonName> name = NameOf(pieces)) {
      name->procedure = d.procedure;
      name->imported = isImport;
      raw_.push_back(*name);
    }
  }

  // The name with its markers of the algorithm and view names kept, or
  // nothing when it holds two names of the model, or a type or print
  // procedure: too rare to learn.
  std::optional<LessonName> NameOf(const Pieces& pieces) {
    LessonName name;
    std::string prefix, suffix;
    bool holed = false;
    for (const Piece& piece : pieces) {
      std::string& side = holed ? suffix : prefix;
      if (!piece.hole) {
        side += piece.literal;
      } else if (piece.hole == Hole::Alg || piece.hole == Hole::View) {
        side += Marker(*piece.hole, piece.index);
        name.fill = true;
      } else if (holed || piece.hole == Hole::Type || piece.hole == Hole::Proc) {
        return std::nullopt;
      } else {
        holed = true;
        name.hole = static_cast<std::uint8_t>(*piece.hole);
        name.event = static_cast<std::uint8_t>(piece.hole == Hole::Event ? piece.index
                                                                         : EventOfArg(piece.index));
      }
    }
    name.prefix = Keep(std::move(prefix));
    if (!suffix.empty()) name.suffix = Keep(std::move(suffix));
    return name;
  }

  void NoteUse(std::string_view name, bool declared) {
    if (HasMarker(name)) NoteUse(Decode(name), declared);
  }

  void NoteUse(const Pieces& pieces, bool declared) {
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      if (!pieces[j].hole) continue;
      int kind = UseKind(pieces[j]);
      if (kind < 0) continue;
      std::uint64_t& uses = lesson_.unit.uses;
      uses |= UseBit(kind, Way::Written);
      if (j == 0) uses |= UseBit(kind, Way::AtStart);
      if (pieces.size() == 1) uses |= UseBit(kind, Way::Bare);
      if (pieces.size() == 1 && declared) uses |= UseBit(kind, Way::Declared);
    }
  }

  // A type or print procedure of the probe, written where it is used.
  void Site(const Pieces& head, int scope) {
    if (head.size() != 1 || !head[0].hole || scope < 0) return;
    Hole hole = *head[0].hole;
    if (hole != Hole::Type && hole != Hole::Proc) return;
    LessonSite site{hole == Hole::Proc,
                    static_cast<std::uint8_t>(ProbeStyle(EventOfTypeOrProc(head[0].index))),
                    static_cast<std::uint32_t>(scope)};
    auto same = [&site](const LessonSite& s) {
      return s.printProc == site.printProc && s.style == site.style && s.scope == site.scope;
    };
    if (std::none_of(lesson_.sites.begin(), lesson_.sites.end(), same))
      lesson_.sites.push_back(site);
  }

  MadeLesson& lesson_;
  std::vector<LessonName> raw_;  // of the scope at hand
};

}  // namespace

bool IsModula3Unit(std::string_view outputName) {
  return outputName.ends_with(".i3") || outputName.ends_with(".m3");
}

std::unique_ptr<MadeLesson> MakeLesson(std::string_view name, std::string_view templateText,
                                       bool withView) {
  if (!IsModula3Unit(name)) return nullptr;
  std::optional<m3::UnitScopes> scan = ScanProbe(templateText, withView);
  if (!scan) return nullptr;
  auto lesson = std::make_unique<MadeLesson>();
  lesson->unit.templateName = lesson->texts.emplace_back(name);
  lesson->unit.withView = withView;
  LessonMaker(*lesson).Unit(*scan);
  return lesson;
}

void AppendFilled(std::string& out, std::string_view text, std::string_view alg,
                  std::string_view view) {
  ScanPieces(text, [&](const Piece& piece) {
    out += !piece.hole ? piece.literal : piece.hole == Hole::Alg ? alg : view;
  });
}

namespace {

// Names are Modula-3 identifiers, with markers: no character needs an escape.
std::string Literal(std::string_view text) {
  std::string literal(1, '"');
  literal.append(text) += '"';
  return literal;
}

std::string Flag(bool flag) {
  return flag ? "true" : "false";
}

// Writes the array of a lesson's elements as type name[] and returns its name;
// returns "{}" for no elements, since C++ has no empty arrays.
template <typename Element, typename Write>
std::string Array(std::string& source, std::string_view type, std::string name,
                  std::span<const Element> elements, Write write) {
  if (elements.empty()) return "{}";
  source += "constexpr " + std::string(type) + " " + name + "[] = {\n";
  for (const Element& element : elements) source += "    {" + write(element) + "},\n";
  source += "};\n";
  return name;
}

std::string OriginName(LessonOrigin origin) {
  switch (origin) {
    case LessonOrigin::Declared: return "Declared";
    case LessonOrigin::Imported: return "Imported";
    case LessonOrigin::ModelImport: return "ModelImport";
  }
  return "";
}

std::string NameSource(const LessonName& n) {
  return Literal(n.prefix) + ", " + Literal(n.suffix) + ", " + std::to_string(n.hole) + ", " +
         std::to_string(n.event) + ", " + Flag(n.fill) + ", " + Flag(n.procedure) + ", " +
         Flag(n.imported);
}

}  // namespace

std::string LessonSource(const LessonUnit& lesson, int id) {
  std::string source;
  std::string n = std::to_string(id);
  std::string imports = Array(source, "LessonName", "kImports" + n, lesson.imports, NameSource);
  std::string scopes =
      Array(source, "LessonScope", "kScopes" + n, lesson.scopes, [](const LessonScope& s) {
        return std::to_string(s.style) + ", " + std::to_string(s.parent) + ", " +
               std::to_string(s.first) + ", " + std::to_string(s.last) + ", " +
               std::to_string(s.events) + ", " + std::to_string(s.args) + ", " +
               std::to_string(s.end) + ", " + Flag(s.modelImports) + ", " +
               Flag(s.modelImportsInherited) + ", " + Flag(s.asStored);
      });
  std::string fixed =
      Array(source, "LessonFixed", "kFixed" + n, lesson.fixed, [](const LessonFixed& f) {
        return Literal(f.text) + ", LessonOrigin::" + OriginName(f.origin) + ", " +
               Flag(f.fromRunNames) + ", " + Flag(f.procedure) + ", " + Flag(f.inherited);
      });
  std::string patterns =
      Array(source, "LessonPattern", "kPatterns" + n, lesson.patterns, [](const LessonPattern& p) {
        return Literal(p.prefix) + ", " + Literal(p.suffix) + ", " + std::to_string(p.hole) + ", " +
               std::to_string(p.styles) + ", " + Flag(p.fill) + ", " + Flag(p.imported);
      });
  std::string sites =
      Array(source, "LessonSite", "kSites" + n, lesson.sites, [](const LessonSite& s) {
        return Flag(s.printProc) + ", " + std::to_string(s.style) + ", " + std::to_string(s.scope);
      });
  source += "constexpr LessonUnit kLesson" + n + " = {" + Literal(lesson.templateName) + ", " +
            Flag(lesson.withView) + ", " + Literal(lesson.name) + ", " + Flag(lesson.isInterface) +
            ", " + std::to_string(lesson.uses) + "u, " + imports + ", " + scopes + ", " + fixed +
            ", " + patterns + ", " + sites + "};\n";
  return source;
}

}  // namespace tessel
