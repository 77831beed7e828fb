#include "ModelCheck.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "EventFile.h"
#include "FileLayer.h"
#include "Modula3Checker.h"
#include "Modula3Tokens.h"
#include "ProbeScans.h"
#include "Template.h"

namespace tessel {
namespace {

constexpr int kStyles = 3;

int StyleOf(EventStyle style) {
  return static_cast<int>(style);
}

// Keyed by views of names that outlive the map: of the scans, of
// Learned::texts or of the event file.
template <typename Value>
using TextMap = std::unordered_map<std::string_view, Value>;

// ---------------------------------------------------------------------------
// Markers: names of the probe file that say where they came from, such as
// "ZqE3qZ" for the probe's event 3. A generated name "stopAtZqE3qZ" is then
// "stopAt" followed by event 3's name.

enum class Hole : std::uint8_t { Alg, View, Import, Event, Arg, Type, Proc };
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

Pieces Decode(std::string_view name) {
  Pieces pieces;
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
    if (at > start) pieces.push_back({name.substr(start, at - start), std::nullopt});
    pieces.push_back({{}, static_cast<Hole>(letter), index});
    start = at = end + 2;
  }
  if (start < name.size()) pieces.push_back({name.substr(start), std::nullopt});
  return pieces;
}

// ---------------------------------------------------------------------------
// The probe: one event of each style. Event e has the style e and the
// arguments 3e to 3e + 2 in two groups, the second READONLY, with the types
// and print procedures 2e and 2e + 1. A scope made once per event belongs to
// a procedure, method or type named after the event.

constexpr int kProbeEvents = kStyles;
constexpr int kProbeArgs = 3;

int EventOfArg(int arg) {
  return arg / kProbeArgs;
}
int EventOfTypeOrProc(int index) {
  return index / 2;
}

std::string ProbeText() {
  static constexpr std::string_view kKeywords[] = {"OUTPUT", "UPDATE", "FEEDBACK"};
  std::string text = "IMPORT " + Marker(Hole::Import, 0) + ";\n";
  for (int e = 0; e < kProbeEvents; ++e) {
    int a = kProbeArgs * e;
    text += std::string(kKeywords[e % kStyles]) + " " + Marker(Hole::Event, e) + " (" +
            Marker(Hole::Arg, a) + ", " + Marker(Hole::Arg, a + 1) + ": " +
            Marker(Hole::Type, 2 * e) + " [" + Marker(Hole::Proc, 2 * e) + "]; READONLY " +
            Marker(Hole::Arg, a + 2) + ": " + Marker(Hole::Type, 2 * e + 1) + " [" +
            Marker(Hole::Proc, 2 * e + 1) + "]);\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// What the probe's units teach.

// A name that a unit declares: fixed (the whole of prefix), or made of one
// name of the model between a prefix and a suffix. Algorithm and view names
// are filled in already.
struct Name {
  std::string prefix;
  std::optional<Hole> hole;  // Import, Event or Arg
  std::string suffix;
  int index = 0;  // the probe's number of the hole

  bool SamePattern(const Name& other) const {
    return prefix == other.prefix && hole == other.hole && suffix == other.suffix;
  }
  // The model's name that makes text, or nothing.
  std::optional<std::string_view> Match(std::string_view text) const {
    if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) ||
        !text.ends_with(suffix)) {
      return std::nullopt;
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  }
};

std::optional<Name> Instantiate(const Pieces& pieces, std::string_view alg, std::string_view view) {
  Name name;
  for (const Piece& piece : pieces) {
    std::string& side = name.hole ? name.suffix : name.prefix;
    if (!piece.hole) {
      side += piece.literal;
    } else if (piece.hole == Hole::Alg) {
      side += alg;
    } else if (piece.hole == Hole::View) {
      side += view;
    } else if (name.hole || piece.hole == Hole::Type || piece.hole == Hole::Proc) {
      return std::nullopt;  // two names of the model in one: too rare to learn
    } else {
      name.hole = piece.hole;
      name.index = piece.index;
    }
  }
  return name;
}

enum class Origin : std::uint8_t { Declared, Imported, ModelImport };

struct FixedName {
  std::string_view text;  // into a scan's text, Learned::texts or the event file
  Origin origin;
  bool fromRunNames;       // made of the algorithm or view name
  bool procedure = false;  // a procedure, which a module may implement for its interface
  bool inherited = false;  // declared by the interface that the module exports
};

struct LearnedScope {
  std::size_t unit = 0;
  int style = -1;   // -1: one scope in the run; otherwise one for each event of this style
  int parent = -1;  // in Learned::scopes
  std::vector<FixedName> fixed;
  std::vector<std::pair<Name, unsigned>> events;  // with the styles whose events make it
  std::vector<Name> args;
  bool modelImports = false;  // the event file's imports are declared here
};

// How a unit writes one kind of model name: at all, at the start of a
// name, as a whole name, as a whole declared name. The units say where.
struct HoleUse {
  std::optional<std::size_t> written, atStart, bare, declared;
};

struct UnitImports {
  std::set<std::string, std::less<>> fixed;
  bool model = false;
};

struct Learned {
  std::vector<LearnedScope> scopes;
  std::vector<UnitImports> imports;  // per unit
  // Where each style's types and print procedures are written: unit and scope.
  std::array<std::vector<std::pair<std::size_t, int>>, kStyles> typeSites, procSites;
  std::array<HoleUse, kStyles> eventUse, argUse;
  HoleUse algUse, viewUse, importUse;
  // The scans made in this run and the fixed names made of the algorithm or
  // view name, which the scopes' names view.
  std::vector<std::unique_ptr<std::string>> texts;
};

// A unit's scan as the Learner reads it: every name is a view into the
// scan's text (see ScanText), and the declarations of all scopes are in one
// list, so reading a scan makes few allocations.
struct ScanDeclaration {
  std::string_view name;
  bool procedure = false;
};

struct ScanScope {
  int parent = -1;
  std::string_view owner;
  std::size_t first = 0, last = 0;  // its declarations in UnitScan::declarations
};

struct ScanUse {
  std::string_view head, member;
  int scope = 0;
};

struct UnitScan {
  std::string_view name;
  bool isInterface = false;
  std::vector<std::string_view> imports;
  std::vector<ScanScope> scopes;
  std::vector<ScanDeclaration> declarations;
  std::vector<ScanUse> uses;

  std::span<const ScanDeclaration> NamesOf(const ScanScope& scope) const {
    return std::span(declarations).subspan(scope.first, scope.last - scope.first);
  }
};

void Note(std::optional<std::size_t>& where, std::size_t unit) {
  if (!where) where = unit;
}

class Learner {
 public:
  Learner(Learned& learned, std::string_view alg, std::string_view view)
      : learned_(learned), alg_(alg), view_(view) {}

  // A module's own scope holds the declarations of its interface too.
  void Unit(std::size_t unit, const UnitScan& scopes, const UnitScan* exported) {
    unit_ = unit;
    NoteUse(scopes.name, false);
    UnitImports& imports = learned_.imports[unit];
    for (std::string_view name : scopes.imports) {
      Pieces pieces = Decode(name);
      NoteUse(pieces, true);
      std::optional<Name> learned = Instantiate(pieces, alg_, view_);
      if (!learned) continue;
      if (learned->hole == Hole::Import) imports.model = true;
      if (!learned->hole) imports.fixed.insert(learned->prefix);
    }
    std::vector<int> eventOf(scopes.scopes.size(), -1);
    std::vector<int> index(scopes.scopes.size(), -1);
    for (std::size_t k = 0; k < scopes.scopes.size(); ++k) {
      const ScanScope& scope = scopes.scopes[k];
      int parent = scope.parent;
      int event = EventOf(scope);
      if (event == -1 && parent >= 0) event = eventOf[static_cast<std::size_t>(parent)];
      eventOf[k] = event;
      index[k] = static_cast<int>(learned_.scopes.size());
      LearnedScope& learned = learned_.scopes.emplace_back();
      learned.unit = unit;
      learned.style = event;
      learned.parent = parent >= 0 ? index[static_cast<std::size_t>(parent)] : -1;
      for (const ScanDeclaration& d : scopes.NamesOf(scope)) {
        Declare(learned, d, k == 0 && IsImport(scopes, d), false, true);
      }
      if (k != 0 || !exported) continue;
      for (const ScanDeclaration& d : exported->NamesOf(exported->scopes[0])) {
        if (!IsImport(*exported, d)) Declare(learned, d, false, true, false);
      }
    }
    for (const ScanUse& use : scopes.uses) {
      NoteUse(use.member, false);
      if (!HasMarker(use.head)) continue;
      Pieces head = Decode(use.head);
      NoteUse(head, false);
      Site(head, index[static_cast<std::size_t>(use.scope)]);
    }
  }

 private:
  // The probe event that a scope's owner is named after, or -1.
  static int EventOf(const ScanScope& scope) {
    if (!HasMarker(scope.owner)) return -1;
    for (const Piece& piece : Decode(scope.owner)) {
      if (piece.hole == Hole::Event) return piece.index;
    }
    return -1;
  }

  static bool IsImport(const UnitScan& scopes, const ScanDeclaration& d) {
    return std::find(scopes.imports.begin(), scopes.imports.end(), d.name) != scopes.imports.end();
  }

  // With noteUse, the declaration also counts for how the unit writes model
  // names; the name is decoded once for both.
  void Declare(LearnedScope& scope, const ScanDeclaration& d, bool isImport, bool inherited,
               bool noteUse) {
    if (!HasMarker(d.name)) {
      scope.fixed.push_back(
          {d.name, isImport ? Origin::Imported : Origin::Declared, false, d.procedure, inherited});
      return;
    }
    Pieces pieces = Decode(d.name);
    if (noteUse) NoteUse(pieces, true);
    std::optional<Name> name = Instantiate(pieces, alg_, view_);
    if (!name) return;
    if (!name->hole) {
      bool fromRunNames = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) {
        return p.hole == Hole::Alg || p.hole == Hole::View;
      });
      const std::string& text =
          *learned_.texts.emplace_back(std::make_unique<std::string>(std::move(name->prefix)));
      scope.fixed.push_back({text, isImport ? Origin::Imported : Origin::Declared, fromRunNames,
                             d.procedure, inherited});
      return;
    }
    if (name->hole == Hole::Import) {
      scope.modelImports = true;
      return;
    }
    int event = name->hole == Hole::Event ? name->index : EventOfArg(name->index);
    if (scope.style >= 0 && event != scope.style) return;
    if (name->hole == Hole::Arg) {
      if (scope.style < 0) return;  // a name per argument of every event: too rare to learn
      AddOnce(scope.args, *name);
      return;
    }
    unsigned style = 1u << (event % kStyles);
    for (auto& [known, styles] : scope.events) {
      if (known.SamePattern(*name)) {
        styles |= style;
        return;
      }
    }
    scope.events.emplace_back(std::move(*name), style);
  }

  static void AddOnce(std::vector<Name>& names, Name name) {
    auto same = [&name](const Name& n) { return n.SamePattern(name); };
    if (std::none_of(names.begin(), names.end(), same)) names.push_back(std::move(name));
  }

  HoleUse* UseOf(const Piece& piece) {
    switch (*piece.hole) {
      case Hole::Alg: return &learned_.algUse;
      case Hole::View: return &learned_.viewUse;
      case Hole::Import: return &learned_.importUse;
      case Hole::Event: return &learned_.eventUse[static_cast<std::size_t>(piece.index % kStyles)];
      case Hole::Arg:
        return &learned_.argUse[static_cast<std::size_t>(EventOfArg(piece.index) % kStyles)];
      case Hole::Type:
      case Hole::Proc: return nullptr;
    }
    return nullptr;
  }

  void NoteUse(std::string_view name, bool declared) {
    if (HasMarker(name)) NoteUse(Decode(name), declared);
  }

  void NoteUse(const Pieces& pieces, bool declared) {
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      if (!pieces[j].hole) continue;
      HoleUse* use = UseOf(pieces[j]);
      if (!use) continue;
      Note(use->written, unit_);
      if (j == 0) Note(use->atStart, unit_);
      if (pieces.size() == 1) Note(use->bare, unit_);
      if (pieces.size() == 1 && declared) Note(use->declared, unit_);
    }
  }

  // A type or print procedure of the probe, written where it is used.
  void Site(const Pieces& head, int scope) {
    if (head.size() != 1 || !head[0].hole || scope < 0) return;
    Hole hole = *head[0].hole;
    if (hole != Hole::Type && hole != Hole::Proc) return;
    int event = EventOfTypeOrProc(head[0].index);
    auto& sites = (hole == Hole::Type ? learned_.typeSites
                                      : learned_.procSites)[static_cast<std::size_t>(event)];
    std::pair<std::size_t, int> site(unit_, scope);
    if (std::find(sites.begin(), sites.end(), site) == sites.end()) sites.push_back(site);
  }

  Learned& learned_;
  std::string_view alg_, view_;
  std::size_t unit_ = 0;
};

bool IsModula3Unit(std::string_view outputName) {
  return outputName.ends_with(".i3") || outputName.ends_with(".m3");
}

// What the Learner reads of the scopes, as text, a line each: "N" the unit's
// name and whether an interface, "I" an import, "S" a scope's parent and
// owner, "D" a declaration of the scope before it and whether a procedure,
// "U" a use and its scope; fields are separated by tabs. Uses without a
// marker teach nothing and are left out, which keeps the text short to read.
std::string ScanText(const m3::UnitScopes& unit) {
  std::string text = "N\t" + unit.name + "\t" + (unit.isInterface ? "1" : "0") + "\n";
  for (const std::string& name : unit.imports) text += "I\t" + name + "\n";
  for (const m3::Scope& scope : unit.scopes) {
    text += "S\t" + std::to_string(scope.parent) + "\t" + scope.owner + "\n";
    for (const m3::Declaration& d : scope.names) {
      text += "D\t" + d.name + "\t" + (d.procedure ? "1" : "0") + "\n";
    }
  }
  for (const m3::Use& use : unit.uses) {
    if (!HasMarker(use.head) && !HasMarker(use.member)) continue;
    text += "U\t" + use.head + "\t" + use.member + "\t" + std::to_string(use.scope) + "\n";
  }
  return text;
}

int Number(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// One line of a scan's text, split into its fields.
void AddScanLine(UnitScan& unit, const std::string_view (&fields)[4]) {
  switch (fields[0].empty() ? ' ' : fields[0][0]) {
    case 'N':
      unit.name = fields[1];
      unit.isInterface = fields[2] == "1";
      break;
    case 'I': unit.imports.push_back(fields[1]); break;
    case 'S':
      unit.scopes.push_back(
          {Number(fields[1]), fields[2], unit.declarations.size(), unit.declarations.size()});
      break;
    case 'D':
      unit.declarations.push_back({fields[1], fields[2] == "1"});
      unit.scopes.back().last = unit.declarations.size();
      break;
    case 'U': unit.uses.push_back({fields[1], fields[2], Number(fields[3])}); break;
    default: break;
  }
}

// In one pass: a run reads the stored scans of all its units. Lines and
// fields are found with memchr, which is far quicker than a loop by char.
UnitScan ScanOfText(std::string_view text) {
  UnitScan unit;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::string_view fields[4];
    for (std::string_view& field : fields) {
      std::size_t tab = line.find('\t');
      field = line.substr(0, tab);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    AddScanLine(unit, fields);
  }
  return unit;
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

// The text of the stored scan when the build made one of this very
// template; otherwise the scan is made now and its text kept in made.
std::optional<std::string_view> ScanTextOf(std::string_view templateText, bool withView,
                                           std::vector<std::unique_ptr<std::string>>& made) {
  std::uint64_t key = ProbeKey(templateText, withView);
  for (const StoredProbeScan& stored : BuiltinProbeScans()) {
    if (stored.key == key) return stored.text;
  }
  std::optional<m3::UnitScopes> scan = ScanProbe(templateText, withView);
  if (!scan) return std::nullopt;
  return *made.emplace_back(std::make_unique<std::string>(ScanText(*scan)));
}

Learned Learn(std::string_view alg, std::optional<std::string_view> view,
              std::span<const UnitTemplate> units) {
  Learned learned;
  learned.imports.resize(units.size());
  std::vector<std::optional<UnitScan>> scanned(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!IsModula3Unit(units[i].outputName)) continue;
    if (std::optional<std::string_view> text =
            ScanTextOf(units[i].text, view.has_value(), learned.texts)) {
      scanned[i] = ScanOfText(*text);
    }
  }
  Learner learner(learned, alg, view.value_or(""));
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!scanned[i]) continue;
    const UnitScan* exported = nullptr;
    for (const std::optional<UnitScan>& other : scanned) {
      if (!scanned[i]->isInterface && other && other->isInterface &&
          other->name == scanned[i]->name) {
        exported = &*other;
      }
    }
    learner.Unit(i, *scanned[i], exported);
  }
  return learned;
}

// ---------------------------------------------------------------------------
// Names of the model.

using m3::IsIdentifierChar;
using m3::IsLetter;

// An identifier with a small letter, which no reserved word has: what most
// names are, told in one pass.
bool IsPlainName(std::string_view name) {
  if (name.empty() || !IsLetter(name[0])) return false;
  bool small = false;
  for (char c : name) {
    if (!IsIdentifierChar(c)) return false;
    small = small || (c >= 'a' && c <= 'z');
  }
  return small;
}

// A name that would do: characters that no identifier holds are dropped and
// the letter after them is capitalised; a name must start with a letter.
std::string Suggestion(std::string_view name, std::string_view lead) {
  std::string better;
  bool capital = false;
  for (char c : name) {
    if (!IsIdentifierChar(c)) {
      capital = true;
      continue;
    }
    better +=
        capital && IsLetter(c) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    capital = false;
  }
  if (better.empty() || !IsLetter(better[0])) better.insert(0, lead);
  return better;
}

// "BEGIN" becomes "Begin", for an event; "end", for an argument.
std::string Recased(std::string_view word, bool capitalFirst) {
  std::string better;
  for (char c : word) better += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (capitalFirst)
    better[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(better[0])));
  return better;
}

// Up to the first dot; the whole name without one.
std::string_view Qualifier(std::string_view name) {
  return name.substr(0, name.find('.'));
}

// Each part of a dotted name an identifier and no reserved word; a type has
// at most two parts.
bool IsDesignator(std::string_view name, std::size_t maxParts) {
  std::size_t parts = 1;
  std::size_t start = 0;
  bool upperOnly = true;  // only such a part can be a reserved word
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '.') {
      if (i == start || (upperOnly && m3::IsKeyword(name.substr(start, i - start)))) return false;
      if (i < name.size() && ++parts > maxParts) return false;
      start = i + 1;
      upperOnly = true;
      continue;
    }
    char c = name[i];
    if (i == start ? !IsLetter(c) : !IsIdentifierChar(c)) return false;
    upperOnly = upperOnly && c >= 'A' && c <= 'Z';
  }
  return true;
}

// The events' names, looked up without a copy of any.
class EventIndex {
 public:
  explicit EventIndex(const std::vector<EventFile::Event>& events) : events_(events) {
    std::size_t size = 16;
    while (size < 2 * events.size()) size *= 2;
    slots_.assign(size, -1);
    next_.assign(events.size(), -1);
    hasEarlier_.assign(events.size(), false);
    for (std::size_t i = events.size(); i-- > 0;) {
      int& slot = Slot(events[i].name);
      next_[i] = slot;
      if (slot >= 0) hasEarlier_[static_cast<std::size_t>(slot)] = true;
      slot = static_cast<int>(i);
    }
  }

  // Whether an earlier event has the same name: rare, and known without a look-up.
  bool HasEarlier(std::size_t event) const { return hasEarlier_[event]; }

  // The first event of that name, or -1; Next gives the later ones.
  int First(std::string_view name) const { return slots_[Probe(name)]; }
  int Next(int event) const { return next_[static_cast<std::size_t>(event)]; }

 private:
  std::size_t Probe(std::string_view name) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = Hash(name) & mask;
    while (slots_[at] >= 0 && events_[static_cast<std::size_t>(slots_[at])].name != name) {
      at = (at + 1) & mask;
    }
    return at;
  }
  int& Slot(std::string_view name) { return slots_[Probe(name)]; }

  // FNV-1a, inline: names are short.
  static std::size_t Hash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
  }

  const std::vector<EventFile::Event>& events_;
  std::vector<int> slots_;
  std::vector<int> next_;
  std::vector<bool> hasEarlier_;
};

// ---------------------------------------------------------------------------
// The checks.

const char* const kStyleWords[] = {"output", "update", "feedback"};

class Checker {
 private:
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
  };
  struct ArgPair {
    const Name* arg;
    const Name* other;
    std::size_t unit;
  };
  // What the scopes made once per event of one style ask of its arguments.
  struct StyleScope {
    std::optional<std::size_t> argsDeclaredIn;
    TextMap<Forbidden> forbiddenArgs;
    std::array<std::uint32_t, 256> forbiddenFirsts{};  // Shapes
    std::vector<ArgPair> argEventPairs;
    std::vector<ArgPair> argArgPairs;
  };

 public:
  Checker(const EventFile& file, const Learned& learned, std::string_view alg,
          std::optional<std::string_view> view, std::span<const UnitTemplate> units)
      : file_(file),
        learned_(learned),
        alg_(alg),
        view_(view),
        units_(units),
        index_(file.events) {}

  std::vector<Warning> Run() {
    RunNames();
    Imports();
    ScopesOfTheRun();
    Events();
    AlgData();
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    return std::move(warnings_);
  }

 private:
  void Warn(std::int64_t line, std::string text) { warnings_.push_back({line, std::move(text)}); }

  const std::string& Unit(std::size_t unit) const { return units_[unit].outputName; }

  // What is wrong with a name that the units write as use says, or "".
  std::string NameFault(std::string_view name, const HoleUse& use) const {
    if (!use.written || IsPlainName(name)) return {};
    bool clean = std::all_of(name.begin(), name.end(), IsIdentifierChar) && !name.empty();
    if (!clean) {
      return "is not a Modula-3 identifier (letters, digits and \"_\"), and " + Unit(*use.written) +
             " makes names of it";
    }
    if (use.atStart && !IsLetter(name[0])) {
      return "does not start with a letter, and " + Unit(*use.atStart) + " starts names with it";
    }
    if (use.bare && m3::IsKeyword(name)) {
      return "is a Modula-3 reserved word, and " + Unit(*use.bare) + " uses it as a name";
    }
    if (use.declared && m3::IsReservedIdentifier(name)) {
      return "is predeclared in Modula-3, and " + Unit(*use.declared) + " declares it";
    }
    return {};
  }

  std::string Better(std::string_view name, bool capitalFirst, std::string_view lead) const {
    bool reserved = m3::IsKeyword(name) || m3::IsReservedIdentifier(name);
    return reserved ? Recased(name, capitalFirst) : Suggestion(name, lead);
  }

  void RunNames() {
    if (std::string fault = NameFault(alg_, learned_.algUse); !fault.empty()) {
      Warn(0, "the algorithm name \"" + std::string(alg_) + "\" comes from the file name; it " +
                  fault + ": rename the file, for example to " + Better(alg_, true, "Alg") +
                  ".evt");
    }
    if (!view_) return;
    if (std::string fault = NameFault(*view_, learned_.viewUse); !fault.empty()) {
      Warn(0, "the view name \"" + std::string(*view_) +
                  "\" comes from the file name of the view option; it " + fault +
                  ": rename that file so that its name without extension is, for example, " +
                  Better(*view_, true, "View"));
    }
  }

  void Imports() {
    for (const EventFile::Import& import : file_.imports) {
      std::string fault = NameFault(import.name, learned_.importUse);
      if (fault.empty()) continue;
      std::string name(import.name);
      if (name.find('.') != std::string::npos && learned_.importUse.written) {
        Warn(import.line, "IMPORT " + name + " names no interface: a Modula-3 IMPORT takes whole " +
                              "interfaces, so " + Unit(*learned_.importUse.written) +
                              " cannot compile; write IMPORT " + std::string(Qualifier(name)));
      } else {
        Warn(import.line, "the imported name " + Quoted(name) + " " + fault +
                              ": import the interface by its own name, or remove the import");
      }
    }
  }

  // What a scope's fixed name is, for a clash message.
  std::string Where(const FixedName& name) const {
    switch (name.origin) {
      case Origin::Declared:
        return name.fromRunNames ? "the template derives it from the algorithm or view name"
                                 : "the template declares it too";
      case Origin::Imported: return "the template imports it";
      case Origin::ModelImport: return "the event file imports it";
    }
    return "";
  }

  Clash ClashOf(const Forbidden& forbidden) const {
    return {Unit(forbidden.unit), std::string(forbidden.name.text), Where(forbidden.name)};
  }

  std::string ClashText(const std::string& subject, const Clash& clash,
                        std::string_view fix) const {
    return subject + " makes " + clash.unit + " declare \"" + clash.name +
           "\" twice in one scope, where " + clash.other + ": " + std::string(fix);
  }

  // Fixed names of every scope, the event file's imports among them, and
  // what each pattern of a model name must therefore not be.
  void ScopesOfTheRun() {
    std::vector<FixedName> withImports;
    for (const LearnedScope& scope : learned_.scopes) {
      const std::vector<FixedName>* names = &scope.fixed;
      if (scope.modelImports && !file_.imports.empty()) {
        withImports = scope.fixed;
        names = &withImports;
        std::set<std::string_view> seen;
        for (const FixedName& f : scope.fixed) {
          if (f.origin == Origin::Imported) seen.insert(f.text);
        }
        for (const EventFile::Import& import : file_.imports) {
          if (!seen.insert(import.name).second) continue;  // the writer imports a name once
          withImports.push_back({import.name, Origin::ModelImport, false});
          ImportClash(scope, withImports.back().text, import.line);
        }
      }
      const std::vector<FixedName>& fixed = *names;
      RunNameClashes(scope, fixed);
      for (const auto& [pattern, styles] : scope.events) {
        for (const FixedName& f : fixed) {
          std::optional<std::string_view> name = pattern.Match(f.text);
          if (!name) continue;
          auto [at, isNew] = forbiddenEvents_.try_emplace(*name);
          AddShape(forbiddenFirsts_, *name);
          for (int s = 0; s < kStyles; ++s) {
            if ((styles & (1u << s)) && !at->second[static_cast<std::size_t>(s)]) {
              at->second[static_cast<std::size_t>(s)] = Forbidden{scope.unit, f};
            }
          }
        }
      }
      if (scope.style < 0) {
        GlobalPairs(scope);
        continue;
      }
      StyleScope& style = styleScopes_[static_cast<std::size_t>(scope.style)];
      for (const Name& arg : scope.args) {
        if (!style.argsDeclaredIn) style.argsDeclaredIn = scope.unit;
        for (const FixedName& f : fixed) {
          if (std::optional<std::string_view> name = arg.Match(f.text)) {
            AddShape(style.forbiddenFirsts, *name);
            style.forbiddenArgs.try_emplace(*name, Forbidden{scope.unit, f});
          }
        }
        for (const auto& [event, styles] : scope.events)
          style.argEventPairs.push_back({&arg, &event, scope.unit});
        for (const Name& other : scope.args) {
          if (&other != &arg) style.argArgPairs.push_back({&arg, &other, scope.unit});
        }
      }
    }
  }

  // An import that a scope declares already.
  void ImportClash(const LearnedScope& scope, std::string_view name, std::int64_t line) {
    for (const FixedName& f : scope.fixed) {
      if (f.origin != Origin::Imported && f.text == name) {
        Warn(line, ClashText("IMPORT " + std::string(name),
                             {Unit(scope.unit), std::string(name), Where(f)},
                             "remove the import, which the unit cannot take"));
        return;
      }
    }
  }

  // A name made of the algorithm or view name that the scope has twice.
  void RunNameClashes(const LearnedScope& scope, const std::vector<FixedName>& fixed) {
    auto fromRunNames = [](const FixedName& f) { return f.fromRunNames; };
    if (std::none_of(fixed.begin(), fixed.end(), fromRunNames)) return;
    std::map<std::string_view, const FixedName*> seen;
    for (const FixedName& f : fixed) {
      auto [at, isNew] = seen.try_emplace(f.text, &f);
      if (isNew || (!f.fromRunNames && !at->second->fromRunNames)) continue;
      bool implemented =
          f.procedure && at->second->procedure && (f.inherited || at->second->inherited);
      if (implemented) continue;
      if (f.origin == Origin::Imported && at->second->origin == Origin::Imported) continue;
      // An import of the event file has a warning of its own, on its line.
      if (f.origin == Origin::ModelImport || at->second->origin == Origin::ModelImport) continue;
      const FixedName& other = f.fromRunNames ? *at->second : f;
      Warn(0, ClashText("the algorithm name \"" + std::string(alg_) + "\"",
                        {Unit(scope.unit), std::string(f.text), Where(other)},
                        "rename the file, for example to " + std::string(alg_) + "Alg.evt"));
    }
  }

  // Two patterns of one scope through which two events make the same name.
  void GlobalPairs(const LearnedScope& scope) {
    for (std::size_t i = 0; i < scope.events.size(); ++i) {
      for (std::size_t j = 0; j < scope.events.size(); ++j) {
        const auto& [a, stylesA] = scope.events[i];
        const auto& [b, stylesB] = scope.events[j];
        if (i == j) {
          for (int s = 0; s < kStyles; ++s) {
            for (int t = 0; t < kStyles; ++t) {
              bool both = (stylesA & (1u << s)) && (stylesA & (1u << t));
              auto& clash =
                  sameNameClash_[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)];
              if (both && !clash) clash = {Unit(scope.unit), a.prefix + "%" + a.suffix, ""};
            }
          }
          continue;
        }
        bool prefixes = a.prefix.starts_with(b.prefix) || b.prefix.starts_with(a.prefix);
        bool suffixes = a.suffix.ends_with(b.suffix) || b.suffix.ends_with(a.suffix);
        if (!prefixes || !suffixes) continue;
        // When b's prefix and suffix hold a's, the other event's name is a
        // slice of this one's ("FooArgs" against "Foo" for "" and "Args"); that
        // way round alone is enough, and costs no copy.
        bool slices = b.prefix.starts_with(a.prefix) && b.suffix.ends_with(a.suffix);
        bool reverseSlices = a.prefix.starts_with(b.prefix) && a.suffix.ends_with(b.suffix);
        if (slices || !reverseSlices) {
          eventPairs_.push_back({&a, stylesA, &b, stylesB, scope.unit, slices});
        }
      }
    }
  }

  // The lengths of the forbidden names, by first letter: most names are
  // known to be allowed without a look-up.
  using Shapes = std::array<std::uint32_t, 256>;

  static std::uint32_t LengthBit(std::string_view name) {
    return 1u << std::min<std::size_t>(name.size(), 31);
  }

  static void AddShape(Shapes& shapes, std::string_view name) {
    shapes[static_cast<unsigned char>(name[0])] |= LengthBit(name);
  }

  static bool MayBeForbidden(const Shapes& shapes, std::string_view name) {
    return !name.empty() && (shapes[static_cast<unsigned char>(name[0])] & LengthBit(name)) != 0;
  }

  static std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

  void Events() {
    std::string scratch;
    for (std::size_t i = 0; i < file_.events.size(); ++i) {
      const EventFile::Event& event = file_.events[i];
      int style = StyleOf(event.style);
      auto subject = [&event] { return "event " + Quoted(event.name); };
      if (std::string fault =
              NameFault(event.name, learned_.eventUse[static_cast<std::size_t>(style)]);
          !fault.empty()) {
        Warn(event.line, "event name " + Quoted(event.name) + " " + fault +
                             ": rename the event, for example to " +
                             Quoted(Better(event.name, true, "E")));
      }
      auto at = MayBeForbidden(forbiddenFirsts_, event.name) ? forbiddenEvents_.find(event.name)
                                                             : forbiddenEvents_.end();
      if (at != forbiddenEvents_.end()) {
        if (const std::optional<Forbidden>& clash = at->second[static_cast<std::size_t>(style)]) {
          Warn(event.line, ClashText(subject(), ClashOf(*clash), "rename the event"));
        }
      }
      SameNameEvents(i);
      for (const EventPair& pair : eventPairs_) {
        if (pair.stylesA & (1u << style)) OtherPattern(i, pair, scratch);
      }
      Arguments(event);
    }
  }

  // An event whose name through one pattern is another's through another
  // pattern of the same scope; said at the later of the two.
  void OtherPattern(std::size_t i, const EventPair& pair, std::string& scratch) {
    const EventFile::Event& event = file_.events[i];
    std::optional<std::string_view> other;
    if (pair.slices) {
      std::size_t head = pair.b->prefix.size() - pair.a->prefix.size();
      std::size_t tail = pair.b->suffix.size() - pair.a->suffix.size();
      std::string_view name = event.name;
      if (name.size() <= head + tail ||
          name.substr(0, head) != std::string_view(pair.b->prefix).substr(pair.a->prefix.size()) ||
          name.substr(name.size() - tail) != std::string_view(pair.b->suffix).substr(0, tail)) {
        return;
      }
      other = name.substr(head, name.size() - head - tail);
    } else {
      scratch.assign(pair.a->prefix).append(event.name).append(pair.a->suffix);
      other = pair.b->Match(scratch);
      if (!other) return;
    }
    for (int j = index_.First(*other); j >= 0; j = index_.Next(j)) {
      const EventFile::Event& second = file_.events[static_cast<std::size_t>(j)];
      if (static_cast<std::size_t>(j) == i || !(pair.stylesB & (1u << StyleOf(second.style)))) {
        continue;
      }
      if (!pair.slices && static_cast<std::size_t>(j) > i) continue;  // the other way round says it
      bool later = static_cast<std::size_t>(j) < i;
      const EventFile::Event& first = later ? second : event;
      const EventFile::Event& last = later ? event : second;
      std::string made = pair.a->prefix + std::string(event.name) + pair.a->suffix;
      Warn(last.line, ClashText("event " + Quoted(last.name),
                                {Unit(pair.unit), made,
                                 "event " + std::string(first.name) + " on line " +
                                     std::to_string(first.line) + " makes it too"},
                                "rename one of them"));
      return;
    }
  }

  // The first earlier event of the same name whose units then clash.
  void SameNameEvents(std::size_t i) {
    if (!index_.HasEarlier(i)) return;
    const EventFile::Event& event = file_.events[i];
    for (int j = index_.First(event.name); j >= 0 && static_cast<std::size_t>(j) < i;
         j = index_.Next(j)) {
      const EventFile::Event& earlier = file_.events[static_cast<std::size_t>(j)];
      const std::optional<Clash>& clash =
          sameNameClash_[static_cast<std::size_t>(StyleOf(earlier.style))]
                        [static_cast<std::size_t>(StyleOf(event.style))];
      if (!clash) continue;
      std::string made = clash->name;
      made.replace(made.find('%'), 1, event.name);
      Warn(event.line, ClashText("event " + Quoted(event.name),
                                 {clash->unit, made,
                                  "the " + std::string(kStyleWords[StyleOf(earlier.style)]) +
                                      " event " + std::string(earlier.name) + " on line " +
                                      std::to_string(earlier.line) + " makes it too"},
                                 "rename one of them"));
      return;
    }
  }

  void Arguments(const EventFile::Event& event) {
    int style = StyleOf(event.style);
    const StyleScope& scope = styleScopes_[static_cast<std::size_t>(style)];
    std::span<const EventFile::EventArg> args = file_.ArgsOf(event);
    std::string scratch;
    for (std::size_t a = 0; a < args.size(); ++a) {
      const EventFile::EventArg& arg = args[a];
      auto subject = [&] {
        return "argument " + Quoted(arg.name) + " of " + std::string(event.name);
      };
      if (std::string fault = NameFault(arg.name, learned_.argUse[static_cast<std::size_t>(style)]);
          !fault.empty()) {
        Warn(arg.line, "argument name " + Quoted(arg.name) + " of " + std::string(event.name) +
                           " " + fault + ": rename the argument, for example to " +
                           Quoted(Better(arg.name, false, "a")));
      }
      if (scope.argsDeclaredIn) {
        for (std::size_t b = 0; b < a; ++b) {
          if (args[b].name != arg.name) continue;
          Warn(arg.line, subject() + " is declared twice, so " + Unit(*scope.argsDeclaredIn) +
                             " declares " + Quoted(arg.name) +
                             " twice in one scope: rename one of them");
          break;
        }
      }
      auto at = MayBeForbidden(scope.forbiddenFirsts, arg.name) ? scope.forbiddenArgs.find(arg.name)
                                                                : scope.forbiddenArgs.end();
      if (at != scope.forbiddenArgs.end()) {
        Warn(arg.line, ClashText(subject(), ClashOf(at->second), "rename the argument"));
      }
      for (const ArgPair& pair : scope.argEventPairs) {
        scratch.assign(pair.arg->prefix).append(arg.name).append(pair.arg->suffix);
        if (pair.other->Match(scratch) == event.name) {
          Warn(arg.line,
               ClashText(subject(), {Unit(pair.unit), scratch, "the event's own name makes it too"},
                         "rename the argument"));
        }
      }
      for (const ArgPair& pair : scope.argArgPairs) {
        scratch.assign(pair.arg->prefix).append(arg.name).append(pair.arg->suffix);
        std::optional<std::string_view> other = pair.other->Match(scratch);
        for (std::size_t b = 0; other && b < a; ++b) {
          if (args[b].name != *other) continue;
          Warn(arg.line, ClashText(subject(),
                                   {Unit(pair.unit), scratch,
                                    "argument " + Quoted(args[b].name) + " makes it too"},
                                   "rename one of them"));
          break;
        }
      }
      // The arguments of a group share their type and print procedure.
      if (a == 0 || arg.group != args[a - 1].group) TypeAndPrintProc(event, arg, style);
    }
  }

  // How a type and a print procedure are spoken of, and how many dotted
  // parts each may have.
  struct Written {
    std::size_t maxParts;
    const char* verb;
    const char* what;
    const char* use;
    const char* fix;
  };
  static constexpr Written kType = {2, " has type ", "type name (Name or Interface.Name)",
                                    "declares it with that type",
                                    "write the type as Name or Interface.Name"};
  static constexpr Written kPrintProc = {SIZE_MAX, " is printed with ", "procedure name",
                                         "calls it",
                                         "name the procedure as Name or Interface.Name"};

  void TypeAndPrintProc(const EventFile::Event& event, const EventFile::EventArg& arg, int style) {
    const EventFile::ArgGroup& group = file_.GroupOf(arg);
    auto s = static_cast<std::size_t>(style);
    // ROOT is a keyword that names a type.
    if (group.type != "ROOT") CheckWritten(event, arg, group.type, learned_.typeSites[s], kType, 0);
    CheckWritten(event, arg, group.printProc, learned_.procSites[s], kPrintProc, 1);
  }

  void CheckWritten(const EventFile::Event& event, const EventFile::EventArg& arg,
                    std::string_view name, const std::vector<std::pair<std::size_t, int>>& sites,
                    const Written& kind, int kindIndex) {
    if (name.empty() || sites.empty()) return;
    // Types and print procedures repeat: one that has nothing to be said about
    // it is kept, in a slot by its length and ends, and passed at once.
    std::string_view& quiet =
        quiet_[static_cast<std::size_t>(StyleOf(event.style))][static_cast<std::size_t>(kindIndex)]
              [(name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
                static_cast<unsigned char>(name.back())) %
               kQuietSlots];
    if (quiet == name) return;
    auto subject = [&] {
      return "argument " + Quoted(arg.name) + " of " + std::string(event.name) + kind.verb;
    };
    if (!IsDesignator(name, kind.maxParts)) {
      Warn(arg.line, subject() + Quoted(name) + ", which is not a Modula-3 " + kind.what +
                         ", and " + Unit(sites[0].first) + " " + kind.use + ": " + kind.fix);
    } else if (name.find('.') == std::string_view::npos ||
               Unimported(event, arg, sites, Qualifier(name), kindIndex,
                          [&] { return subject() + std::string(name); })) {
      quiet = name;
    }
  }

  // A qualified name whose interface a unit that writes it neither imports
  // nor declares around the place. Once said for an interface, it is not
  // said again: one IMPORT mends every argument. True when nothing more is to
  // be said about the interface, whatever the event.
  template <typename What>
  bool Unimported(const EventFile::Event& event, const EventFile::EventArg& arg,
                  const std::vector<std::pair<std::size_t, int>>& sites, std::string_view qualifier,
                  int kind, What what) {
    // A file names few interfaces: a list is quicker than hashing.
    auto& imported = importedEverywhere_[static_cast<std::size_t>(StyleOf(event.style))]
                                        [static_cast<std::size_t>(kind)];
    auto known = std::find_if(imported.begin(), imported.end(),
                              [qualifier](const auto& entry) { return entry.first == qualifier; });
    if (known == imported.end()) {
      bool everywhere = std::all_of(sites.begin(), sites.end(), [&](const auto& site) {
        return Imported(qualifier, site.first);
      });
      imported.emplace_back(std::string(qualifier), everywhere);
      known = imported.end() - 1;
    }
    if (known->second) return true;
    if (told_.count(qualifier)) {
      known->second = true;  // nothing more to say about it
      return true;
    }
    for (const auto& [unit, scope] : sites) {
      if (Imported(qualifier, unit) || DeclaredAround(qualifier, scope, event)) continue;
      told_.emplace(qualifier);
      known->second = true;
      std::string name(qualifier);
      Warn(arg.line, what() + ", but " + Unit(unit) + " does not import " + name +
                         (learned_.imports[unit].model
                              ? ": add IMPORT " + name
                              : ", and its template takes no IMPORT of the event file: use a name "
                                "that needs no import there"));
      return true;
    }
    return false;  // declared around the place for this event
  }

  bool Imported(std::string_view name, std::size_t unit) const {
    const UnitImports& imports = learned_.imports[unit];
    if (imports.fixed.count(name)) return true;
    if (!imports.model) return false;
    return std::any_of(file_.imports.begin(), file_.imports.end(),
                       [name](const EventFile::Import& i) { return i.name == name; });
  }

  bool DeclaredAround(std::string_view name, int scope, const EventFile::Event& event) const {
    for (; scope >= 0; scope = learned_.scopes[static_cast<std::size_t>(scope)].parent) {
      const LearnedScope& s = learned_.scopes[static_cast<std::size_t>(scope)];
      for (const FixedName& f : s.fixed) {
        if (f.text == name) return true;
      }
      for (const auto& [pattern, styles] : s.events) {
        std::optional<std::string_view> made = pattern.Match(name);
        if (!made) continue;
        if (s.style >= 0 && *made == event.name) return true;
        for (int j = s.style < 0 ? index_.First(*made) : -1; j >= 0; j = index_.Next(j)) {
          if (styles & (1u << StyleOf(file_.events[static_cast<std::size_t>(j)].style)))
            return true;
        }
      }
      for (const Name& pattern : s.args) {
        std::optional<std::string_view> made = pattern.Match(name);
        for (const EventFile::EventArg& arg : file_.ArgsOf(event)) {
          if (made && arg.name == *made) return true;
        }
      }
    }
    return false;
  }

  // A section that no blank line ended swallows the events after it.
  void AlgData() {
    if (!file_.algData || !file_.events.empty()) return;
    std::string_view text = file_.algData->text;
    std::string_view last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    if (text.empty() ||
        (text.back() == '\n' && last.find_first_not_of(" \t\r\n") == std::string_view::npos)) {
      return;
    }
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = std::min(text.find('\n', start), text.size());
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
      std::string_view word = line.substr(0, line.find_first_of(" \t[(;"));
      if (word != "OUTPUT" && word != "PROCEDURE" && word != "UPDATE" && word != "FEEDBACK")
        continue;
      if (word.size() == line.size()) continue;
      Warn(file_.algData->line, "the ALGDATA section runs to the end of the file and takes in \"" +
                                    std::string(line) +
                                    "\", which reads like an event declaration: end the section "
                                    "with a blank line before the events");
      return;
    }
  }

  const EventFile& file_;
  const Learned& learned_;
  std::string_view alg_;
  std::optional<std::string_view> view_;
  std::span<const UnitTemplate> units_;
  EventIndex index_;
  std::vector<Warning> warnings_;
  TextMap<std::array<std::optional<Forbidden>, kStyles>> forbiddenEvents_;
  Shapes forbiddenFirsts_{};
  // Whether nothing is to be said about an interface, since every unit that
  // writes it imports it or its warning is out: by style, for types and print
  // procedures.
  std::array<std::array<std::vector<std::pair<std::string, bool>>, 2>, kStyles> importedEverywhere_;
  std::set<std::string, std::less<>> told_;
  static constexpr std::size_t kQuietSlots = 64;
  // Types and print procedures with nothing to say: by style, kind and slot.
  std::array<std::array<std::array<std::string_view, kQuietSlots>, 2>, kStyles>
      quiet_{};  // interfaces already said to be missing
  std::array<std::array<std::optional<Clash>, kStyles>, kStyles> sameNameClash_;
  std::vector<EventPair> eventPairs_;
  std::array<StyleScope, kStyles> styleScopes_;
};

}  // namespace

std::optional<std::string> ProbeScanText(std::string_view name, std::string_view templateText,
                                         bool withView) {
  if (!IsModula3Unit(name)) return std::nullopt;
  std::optional<m3::UnitScopes> scan = ScanProbe(templateText, withView);
  if (!scan) return std::nullopt;
  return ScanText(*scan);
}

// FNV-1a over the template's bytes, eight at a time, and the view flag.
std::uint64_t ProbeKey(std::string_view templateText, bool withView) {
  constexpr std::uint64_t kPrime = 1099511628211u;
  std::uint64_t hash = 14695981039346656037u ^ templateText.size();
  std::size_t at = 0;
  for (; at + 8 <= templateText.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, templateText.data() + at, 8);
    hash = (hash ^ word) * kPrime;
  }
  for (; at < templateText.size(); ++at) {
    hash = (hash ^ static_cast<unsigned char>(templateText[at])) * kPrime;
  }
  return (hash ^ (withView ? 1u : 2u)) * kPrime;
}

std::vector<Warning> CheckModel(const EventFile& file, std::string_view algName,
                                std::optional<std::string_view> viewName,
                                std::span<const UnitTemplate> units) {
  Learned learned = Learn(algName, viewName, units);
  return Checker(file, learned, algName, viewName, units).Run();
}

}  // namespace tessel
