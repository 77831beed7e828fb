#include "ModelCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "EventFile.h"
#include "EventIndex.h"
#include "ForbiddenNames.h"
#include "ModelNames.h"
#include "Modula3Tokens.h"
#include "NameTable.h"
#include "Quoting.h"
#include "RunLessons.h"
#include "ShortKey.h"
#include "StoredLessons.h"
#include "VerdictCache.h"

namespace tessel {
namespace {

// ---------------------------------------------------------------------------
// Tables of names.

// The type and print procedure of a declaration group, which repeat as a
// pair: the print procedure mostly follows from the type.
struct GroupKey {
  ShortKey type, printProc;

  GroupKey() = default;
  GroupKey(const EventFile& file, const EventFile::ArgGroup& group)
      : type(file.View(group.type)), printProc(file.View(group.printProc)) {}
  bool operator==(const GroupKey&) const = default;
  bool Whole() const { return type.Whole() && printProc.Whole(); }
  std::size_t Hash(int bits) const {
    return static_cast<std::size_t>((type.Mixed() * 3 ^ printProc.Mixed()) >> (64 - bits));
  }
};

// ---------------------------------------------------------------------------
// The checks.

class Checker : public ForbiddenNames {
 public:
  Checker(const EventFile& file, const Learned& learned, std::string_view alg,
          std::optional<std::string_view> view, std::span<const UnitTemplate> units)
      : ForbiddenNames(file, learned, alg, units), view_(view), index_(file) {}

  std::vector<Diagnostic> Run() && {
    RunNames();
    Imports();
    GeneratedImports();
    ScopesOfTheRun();
    Events();
    AlgData();
    MakeFixes();
    return std::move(findings_).Placed(file_.Text());
  }

 private:
  // What is wrong with a name that the units write as use says, or "".
  // A name that the units do not write, or a plain one: nothing to say.
  static bool IsQuiet(std::string_view name, const HoleUse& use) {
    return !use.written || IsPlainName(name);
  }

  struct Fault {
    Code code;
    std::string text;
  };

  std::optional<Fault> NameFault(std::string_view name, const HoleUse& use) const {
    if (IsQuiet(name, use)) return std::nullopt;
    bool clean = std::all_of(name.begin(), name.end(), m3::IsIdentifierChar) && !name.empty();
    if (!clean) {
      return Fault{Code::NotAnIdentifier,
                   "is not a Modula-3 identifier (letters, digits and \"_\"), and " +
                       Unit(*use.written) + " makes names of it"};
    }
    if (use.atStart && !m3::IsLetter(name[0])) {
      return Fault{Code::StartsWithoutLetter, "does not start with a letter, and " +
                                                  Unit(*use.atStart) + " starts names with it"};
    }
    if (use.bare && m3::IsKeyword(name)) {
      return Fault{Code::ReservedWord,
                   "is a Modula-3 reserved word, and " + Unit(*use.bare) + " uses it as a name"};
    }
    if (use.declared && m3::IsReservedIdentifier(name)) {
      return Fault{Code::PredeclaredName,
                   "is predeclared in Modula-3, and " + Unit(*use.declared) + " declares it"};
    }
    return std::nullopt;
  }

  std::string Better(std::string_view name, bool capitalFirst, std::string_view lead) const {
    bool reserved = m3::IsKeyword(name) || m3::IsReservedIdentifier(name);
    return reserved ? Recased(name, capitalFirst) : Suggestion(name, lead);
  }

  void RunNames() {
    if (std::optional<Fault> fault = NameFault(alg_, learned_.algUse)) {
      Warn(fault->code, {},
           "the algorithm name " + QuotedForMessage(alg_) + " comes from the file name; it " +
               fault->text + ": rename the file, for example to " + Better(alg_, true, "Alg") +
               ".evt");
    }
    if (!view_) return;
    if (std::optional<Fault> fault = NameFault(*view_, learned_.viewUse)) {
      Warn(fault->code, {},
           "the view name " + QuotedForMessage(*view_) +
               " comes from the file name of the view option; it " + fault->text +
               ": rename that file so that its name without extension is, for example, " +
               Better(*view_, true, "View"));
    }
  }

  void Imports() {
    for (const EventFile::Import& import : file_.imports) {
      std::optional<Fault> fault = NameFault(import.name, learned_.importUse);
      if (!fault) continue;
      std::string_view name = import.name;
      Place place{import.line, name};
      if (name.find('.') != std::string_view::npos && learned_.importUse.written) {
        std::string whole = ShownForMessage(Qualifier(name));
        std::size_t warning =
            Warn(Code::DottedImport, place,
                 "IMPORT " + ShownForMessage(name) +
                     " names no interface: a Modula-3 IMPORT takes whole interfaces, so " +
                     Unit(*learned_.importUse.written) + " cannot compile; write IMPORT " + whole);
        std::string qualifier(Qualifier(name));
        Propose({warning, "write IMPORT " + whole, place, qualifier, Brings::Import, qualifier, 0});
      } else {
        Warn(fault->code, place,
             "the imported name " + QuotedForMessage(name) + " " + fault->text +
                 ": import the interface by its own name, or remove the import");
      }
    }
  }

  // The module name of an interface that the run writes: its file name
  // without ".i3"; nothing for any other output.
  static std::optional<std::string_view> InterfaceOf(std::string_view output) {
    if (!output.ends_with(".i3")) return std::nullopt;
    return output.substr(0, output.size() - 3);
  }

  // An import of an interface that the run itself generates, said once for
  // each name: every unit that takes the file's imports imports it, the
  // interface itself among them or one that it imports, so that the two
  // import each other.
  void GeneratedImports() {
    for (std::uint32_t i : distinctImports_) {
      const EventFile::Import& import = file_.imports[i];
      for (std::size_t u = 0; u < units_.size(); ++u) {
        if (InterfaceOf(units_[u].outputName) == import.name) GeneratedImport(import, u);
      }
    }
  }

  void GeneratedImport(const EventFile::Import& import, std::size_t unit) {
    std::span<const std::string_view> its = learned_.imports[unit].fixed;
    auto importedByIt = [&](std::size_t u) {
      std::optional<std::string_view> module = InterfaceOf(units_[u].outputName);
      return module && std::find(its.begin(), its.end(), *module) != its.end();
    };
    // Of the units that take the file's imports, the first, and the first
    // that the interface imports.
    std::optional<std::size_t> first, back;
    for (std::size_t u = 0; u < units_.size(); ++u) {
      if (!learned_.imports[u].model) continue;
      if (!first) first = u;
      if (!back && importedByIt(u)) back = u;
    }
    if (!first) return;
    std::string so = Unit(*first) + " imports it";
    if (learned_.imports[unit].model) {
      so = Unit(unit) + " imports itself";
    } else if (back) {
      so = Unit(*back) + " imports it, and it imports " +
           ShownForMessage(*InterfaceOf(units_[*back].outputName));
    }
    std::string name = ShownForMessage(import.name);
    Warn(Code::GeneratedImport, {import.line, import.name},
         "IMPORT " + name + " names " + Unit(unit) + ", which this run generates, so " + so +
             ": remove " + name + " from IMPORT");
  }

  // Most files have nothing to be said about their arguments' names, types
  // and print procedures, which come from small vocabularies: one pass over
  // the groups and one over the arguments, judging each spelling once, tell
  // the styles whose events need a closer look at them. The arguments come
  // last, as the events look at them next.
  void Vocabulary() {
    for (const EventFile::ArgGroup& group : file_.groups) groupLooks_ |= GroupVerdict(group);
    for (const EventFile::EventArg& arg : file_.args)
      argLooks_ |= ArgumentVerdict(file_.View(arg.name));
  }

  void Events() {
    Vocabulary();
    const std::array<ArgumentLooks, kStyles> looks = StyleLooks();
    std::string scratch;
    for (std::size_t i = 0; i < file_.events.size(); ++i) {
      const EventFile::Event& event = file_.events[i];
      int style = StyleOf(event.style);
      // What needs a closer look is rare: each check first passes what it can
      // at once, and looks closer in a function of its own.
      if (!IsQuiet(file_.View(event.name), learned_.eventUse[static_cast<std::size_t>(style)]))
        EventName(event);
      if (MayBeAmong(forbiddenFirsts_, file_.View(event.name))) ForbiddenEvent(event);
      if (index_.HasEarlier(i)) SameNameEvents(i);
      for (const EventPair& pair : eventPairs_) {
        if (pair.stylesA & (1u << style)) OtherPattern(i, pair, scratch);
      }
      Arguments(event, looks[static_cast<std::size_t>(style)]);
    }
  }

  // What the events of one style ask of their arguments, the same for each.
  struct ArgumentLooks {
    unsigned name;  // the bits of ArgumentVerdict that concern the style
    bool types;     // a group's type or print procedure may need a word
    bool pairs;     // patterns through which an argument may clash with another name
    bool repeats;   // a unit declares the arguments, so a name twice clashes
  };

  std::array<ArgumentLooks, kStyles> StyleLooks() const {
    std::array<ArgumentLooks, kStyles> looks{};
    for (std::size_t s = 0; s < kStyles; ++s) {
      const StyleScope& scope = styleScopes_[s];
      looks[s] = {argLooks_ & (1u << s | 1u << (kStyles + s)), (groupLooks_ & 1u << s) != 0,
                  !scope.argEventPairs.empty() || !scope.argArgPairs.empty(),
                  scope.argsDeclaredIn.has_value()};
    }
    return looks;
  }

  void EventName(const EventFile::Event& event) {
    std::optional<Fault> fault = NameFault(
        file_.View(event.name), learned_.eventUse[static_cast<std::size_t>(StyleOf(event.style))]);
    if (!fault) return;
    std::string better = Better(file_.View(event.name), true, "E");
    Place place{event.line, file_.View(event.name)};
    std::size_t warning =
        Warn(fault->code, place,
             "event name " + QuotedForMessage(file_.View(event.name)) + " " + fault->text +
                 ": rename the event, for example to " + QuotedForMessage(better));
    Propose({warning, "rename the event to " + ShownForMessage(better), place, better,
             Brings::EventName, better, EventNumber(event)});
  }

  void ForbiddenEvent(const EventFile::Event& event) {
    const std::array<std::uint32_t, kStyles>* firsts =
        forbiddenEvents_.Find(file_.View(event.name));
    if (!firsts) return;
    if (std::uint32_t clash = (*firsts)[static_cast<std::size_t>(StyleOf(event.style))]) {
      Warn(Code::NameClash, {event.line, file_.View(event.name)},
           ClashText("event " + QuotedForMessage(file_.View(event.name)), ClashOf(Kept(clash)),
                     "rename the event"));
    }
  }

  // An event whose name through one pattern is another's through another
  // pattern of the same scope; said at the later of the two.
  void OtherPattern(std::size_t i, const EventPair& pair, std::string& scratch) {
    const EventFile::Event& event = file_.events[i];
    std::optional<std::string_view> other;
    if (pair.slices) {
      std::string_view name = file_.View(event.name);
      std::size_t head = pair.head.size(), tail = pair.tail.size();
      // Most names differ from the tail in its last character: told without
      // a call to compare them.
      if (name.size() <= head + tail || (tail > 0 && name.back() != pair.tail.back()) ||
          !name.ends_with(pair.tail) || !name.starts_with(pair.head)) {
        return;
      }
      other = name.substr(head, name.size() - head - tail);
    } else {
      scratch.assign(pair.a->prefix).append(file_.View(event.name)).append(pair.a->suffix);
      other = pair.b->Match(scratch);
      if (!other) return;
    }
    // A slice is shorter than the name, so that the other event is never
    // this one; otherwise the other way round says it of a later one.
    int j = Earliest(index_.FirstOfEachStyle(*other), pair.stylesB, pair.slices ? SIZE_MAX : i);
    if (j < 0) return;
    const EventFile::Event& second = file_.events[static_cast<std::size_t>(j)];
    bool later = static_cast<std::size_t>(j) < i;
    const EventFile::Event& first = later ? second : event;
    const EventFile::Event& last = later ? event : second;
    std::string made =
        std::string(pair.a->prefix).append(file_.View(event.name)).append(pair.a->suffix);
    std::size_t warning =
        Warn(Code::NameClash, {last.line, file_.View(last.name)},
             ClashText("event " + QuotedForMessage(file_.View(last.name)),
                       {Unit(pair.unit), made,
                        "event " + ShownForMessage(file_.View(first.name)) + " on line " +
                            std::to_string(first.line) + " makes it too"},
                       "rename one of them"));
    findings_.AddRelated(warning, {first.line, file_.View(first.name)},
                         "event " + ShownForMessage(file_.View(first.name)) + " makes " +
                             QuotedForMessage(made) + " too");
  }

  // The earliest of the events for the styles, a bit each, that comes before
  // end, or -1.
  static int Earliest(const EventIndex::Firsts& firsts, unsigned styles, std::size_t end) {
    int earliest = -1;
    for (std::size_t s = 0; s < kStyles; ++s) {
      int j = firsts[s];
      if (j < 0 || !(styles & 1u << s) || static_cast<std::size_t>(j) >= end) continue;
      if (earliest < 0 || j < earliest) earliest = j;
    }
    return earliest;
  }

  // The first earlier event of the same name whose units then clash.
  void SameNameEvents(std::size_t i) {
    const EventFile::Event& event = file_.events[i];
    auto style = static_cast<std::size_t>(StyleOf(event.style));
    unsigned clashing = 0;  // the styles of earlier events that clash with this one
    for (std::size_t s = 0; s < kStyles; ++s) {
      if (sameNameClash_[s][style]) clashing |= 1u << s;
    }
    int j = Earliest(index_.FirstOfEachStyle(file_.View(event.name)), clashing, i);
    if (j < 0) return;
    const EventFile::Event& earlier = file_.events[static_cast<std::size_t>(j)];
    const SameName& clash =
        *sameNameClash_[static_cast<std::size_t>(StyleOf(earlier.style))][style];
    std::string made = std::string(clash.pattern->prefix)
                           .append(file_.View(event.name))
                           .append(clash.pattern->suffix);
    std::string other = "the " + std::string(kEventStyles[StyleOf(earlier.style)].word) +
                        " event " + ShownForMessage(file_.View(earlier.name));
    std::size_t warning =
        Warn(Code::NameClash, {event.line, file_.View(event.name)},
             ClashText("event " + QuotedForMessage(file_.View(event.name)),
                       {Unit(clash.unit), made,
                        other + " on line " + std::to_string(earlier.line) + " makes it too"},
                       "rename one of them"));
    findings_.AddRelated(warning, {earlier.line, file_.View(earlier.name)},
                         other + " makes " + QuotedForMessage(made) + " too");
  }

  void Arguments(const EventFile::Event& event, const ArgumentLooks& looks) {
    unsigned nameLooks = looks.name;
    bool typeLooks = looks.types, pairs = looks.pairs;
    std::span<const EventFile::EventArg> args = file_.ArgsOf(event);
    bool twice = looks.repeats && MayRepeat(args);
    if (!nameLooks && !typeLooks && !pairs && !twice) return;
    argIndex_.Reset(args);
    int style = StyleOf(event.style);
    const StyleScope& scope = styleScopes_[static_cast<std::size_t>(style)];
    const HoleUse& use = learned_.argUse[static_cast<std::size_t>(style)];
    std::uint64_t earlier = 0;  // see MaybeEarlier
    for (std::size_t a = 0; a < args.size(); ++a) {
      const EventFile::EventArg& arg = args[a];
      unsigned verdict = nameLooks ? ArgumentVerdict(file_.View(arg.name)) & nameLooks : 0;
      if (verdict & 1u << style) [[unlikely]]
        ArgumentName(event, arg, use);
      if (twice && MaybeEarlier(earlier, file_.View(arg.name))) [[unlikely]]
        TwiceDeclared(event, args, a, scope);
      if (verdict & 1u << (kStyles + style)) [[unlikely]]
        ForbiddenArgument(event, arg, scope);
      if (pairs) [[unlikely]]
        ArgumentPairs(event, args, a, scope);
      // The arguments of a group share their type and print procedure.
      if (typeLooks && (a == 0 || arg.group != args[a - 1].group)) [[unlikely]]
        TypeAndPrintProc(event, arg, style);
    }
  }

  // What is to be said about an argument's name in an event of each style:
  // bit s, a fault of the name itself; bit kStyles + s, a clash with a name
  // that the scopes forbid. It depends on the name alone.
  unsigned ArgumentVerdict(std::string_view name) {
    return argVerdicts_.Of(ShortKey(name), [&] { return JudgeArgument(name); });
  }

  std::uint8_t JudgeArgument(std::string_view name) const {
    bool plain = IsPlainName(name);  // see IsQuiet
    unsigned verdict = 0;
    for (std::size_t s = 0; s < kStyles; ++s) {
      if (!plain && NameFault(name, learned_.argUse[s])) verdict |= 1u << s;
      const StyleScope& scope = styleScopes_[s];
      if (MayBeAmong(scope.forbiddenFirsts, name) && scope.forbiddenArgs.Find(name))
        verdict |= 1u << (kStyles + s);
    }
    return static_cast<std::uint8_t>(verdict);
  }

  // Whether an argument may have the name of an earlier one: mostly not, so
  // that most events need no closer look at their arguments.
  bool MayRepeat(std::span<const EventFile::EventArg> args) {
    std::uint64_t earlier = 0;
    bool maybe = false;
    for (const EventFile::EventArg& arg : args)
      maybe = MaybeEarlier(earlier, file_.View(arg.name)) || maybe;
    return maybe;
  }

  // Whether an earlier argument may have the name: bits for the sizes and
  // first characters of those before, which tell most names apart without a
  // loop over them, whose end the processor cannot foresee.
  static bool MaybeEarlier(std::uint64_t& earlier, std::string_view name) {
    std::uint64_t bit = std::uint64_t{1}
                        << ((name.size() * 7 +
                             (name.empty() ? 0 : static_cast<unsigned char>(name[0]))) &
                            63);
    bool maybe = (earlier & bit) != 0;
    earlier |= bit;
    return maybe;
  }

  void TwiceDeclared(const EventFile::Event& event, std::span<const EventFile::EventArg> args,
                     std::size_t a, const StyleScope& scope) {
    const EventFile::EventArg& arg = args[a];
    std::size_t first = argIndex_.First(file_.View(arg.name));
    if (first >= a) return;
    std::size_t warning =
        Warn(Code::DuplicateArgument, {arg.line, file_.View(arg.name)},
             ArgumentText(event, arg) + " is declared twice, so " + Unit(*scope.argsDeclaredIn) +
                 " declares " + QuotedForMessage(file_.View(arg.name)) +
                 " twice in one scope: rename one of them");
    findings_.AddRelated(warning, {args[first].line, file_.View(args[first].name)},
                         "the first declaration");
  }

  std::string ArgumentText(const EventFile::Event& event, const EventFile::EventArg& arg) {
    return "argument " + QuotedForMessage(file_.View(arg.name)) + " of " +
           ShownForMessage(file_.View(event.name));
  }

  void ArgumentName(const EventFile::Event& event, const EventFile::EventArg& arg,
                    const HoleUse& use) {
    std::optional<Fault> fault = NameFault(file_.View(arg.name), use);
    if (!fault) return;
    std::string better = Better(file_.View(arg.name), false, "a");
    Place place{arg.line, file_.View(arg.name)};
    std::size_t warning =
        Warn(fault->code, place,
             "argument name " + QuotedForMessage(file_.View(arg.name)) + " of " +
                 ShownForMessage(file_.View(event.name)) + " " + fault->text +
                 ": rename the argument, for example to " + QuotedForMessage(better));
    Propose({warning, "rename the argument to " + ShownForMessage(better), place, better,
             Brings::ArgumentName, better, EventNumber(event)});
  }

  void ForbiddenArgument(const EventFile::Event& event, const EventFile::EventArg& arg,
                         const StyleScope& scope) {
    const std::uint32_t* first = scope.forbiddenArgs.Find(file_.View(arg.name));
    if (!first) return;
    Warn(Code::NameClash, {arg.line, file_.View(arg.name)},
         ClashText(ArgumentText(event, arg), ClashOf(Kept(*first)), "rename the argument"));
  }

  // Names that an argument makes through one pattern and the event or an
  // earlier argument through another.
  void ArgumentPairs(const EventFile::Event& event, std::span<const EventFile::EventArg> args,
                     std::size_t a, const StyleScope& scope) {
    const EventFile::EventArg& arg = args[a];
    auto subject = [&] { return ArgumentText(event, arg); };
    std::string made;
    for (const ArgPair& pair : scope.argEventPairs) {
      made.assign(pair.arg->prefix).append(file_.View(arg.name)).append(pair.arg->suffix);
      if (pair.other->Match(made) == file_.View(event.name)) {
        std::size_t warning =
            Warn(Code::NameClash, {arg.line, file_.View(arg.name)},
                 ClashText(subject(), {Unit(pair.unit), made, "the event's own name makes it too"},
                           "rename the argument"));
        findings_.AddRelated(warning, {event.line, file_.View(event.name)},
                             "the event's own name makes " + QuotedForMessage(made) + " too");
      }
    }
    for (const ArgPair& pair : scope.argArgPairs) {
      made.assign(pair.arg->prefix).append(file_.View(arg.name)).append(pair.arg->suffix);
      std::optional<std::string_view> other = pair.other->Match(made);
      std::size_t b = other ? argIndex_.First(*other) : ArgumentIndex::kNone;
      if (b >= a) continue;
      std::string earlier = "argument " + QuotedForMessage(file_.View(args[b].name));
      std::size_t warning =
          Warn(Code::NameClash, {arg.line, file_.View(arg.name)},
               ClashText(subject(), {Unit(pair.unit), made, earlier + " makes it too"},
                         "rename one of them"));
      findings_.AddRelated(warning, {args[b].line, file_.View(args[b].name)},
                           earlier + " makes " + QuotedForMessage(made) + " too");
    }
  }

  // How a type and a print procedure are spoken of, and how many dotted
  // parts each may have.
  struct Written {
    Code code;
    std::size_t maxParts;
    const char* verb;
    const char* what;
    const char* use;
    const char* fix;
  };
  static constexpr Written kType = {Code::NotATypeName,
                                    2,
                                    " has type ",
                                    "type name (Name or Interface.Name)",
                                    "declares it with that type",
                                    "write the type as Name or Interface.Name"};
  static constexpr Written kPrintProc = {
      Code::NotAProcedureName, SIZE_MAX,   " is printed with ",
      "procedure name",        "calls it", "name the procedure as Name or Interface.Name"};

  // What is to be said about a group's type and print procedure in an event
  // of each style, a bit each, before anything is said: nothing when each is
  // a designator whose interface, if it names one, every unit that writes it
  // imports. Then nothing is said whatever was said before.
  unsigned GroupVerdict(const EventFile::ArgGroup& group) {
    return groupVerdicts_.Of(GroupKey(file_, group), [&] { return JudgeGroup(group); });
  }

  std::uint8_t JudgeGroup(const EventFile::ArgGroup& group) const {
    constexpr unsigned kAll = (1u << kStyles) - 1;
    // ROOT is a keyword that names a type.
    unsigned quiet = file_.View(group.type) == "ROOT"
                         ? kAll
                         : QuietStyles(file_.View(group.type), learned_.typeSites, kType);
    quiet &= QuietStyles(file_.View(group.printProc), learned_.procSites, kPrintProc);
    return static_cast<std::uint8_t>(~quiet & kAll);
  }

  // The styles, a bit each, in whose events nothing is to be said about the
  // name as a type or print procedure, sites of each style writing it.
  unsigned QuietStyles(std::string_view name,
                       const std::array<std::vector<std::pair<std::size_t, int>>, kStyles>& sites,
                       const Written& kind) const {
    bool designator = name.empty() || IsDesignator(name, kind.maxParts);
    bool qualified = name.find('.') != std::string_view::npos;
    unsigned quiet = 0;
    for (std::size_t s = 0; s < kStyles; ++s) {
      auto imported = [&](const auto& site) { return Imported(Qualifier(name), site.first); };
      if (name.empty() || sites[s].empty() ||
          (designator && (!qualified || std::all_of(sites[s].begin(), sites[s].end(), imported)))) {
        quiet |= 1u << s;
      }
    }
    return quiet;
  }

  void TypeAndPrintProc(const EventFile::Event& event, const EventFile::EventArg& arg, int style) {
    const EventFile::ArgGroup& group = file_.GroupOf(arg);
    if (!(GroupVerdict(group) & 1u << style)) return;
    auto s = static_cast<std::size_t>(style);
    if (file_.View(group.type) != "ROOT")
      Says(event, arg, file_.View(group.type), learned_.typeSites[s], kType, 0);
    Says(event, arg, file_.View(group.printProc), learned_.procSites[s], kPrintProc, 1);
  }

  // Warns about a type or print procedure.
  void Says(const EventFile::Event& event, const EventFile::EventArg& arg, std::string_view name,
            const std::vector<std::pair<std::size_t, int>>& sites, const Written& kind,
            int kindIndex) {
    if (name.empty() || sites.empty()) return;
    auto subject = [&] {
      return "argument " + QuotedForMessage(file_.View(arg.name)) + " of " +
             ShownForMessage(file_.View(event.name)) + kind.verb;
    };
    if (!IsDesignator(name, kind.maxParts)) {
      Warn(kind.code, {arg.line, name},
           subject() + QuotedForMessage(name) + ", which is not a Modula-3 " + kind.what +
               ", and " + Unit(sites[0].first) + " " + kind.use + ": " + kind.fix);
      return;
    }
    if (name.find('.') != std::string_view::npos) {
      Unimported(event, {arg.line, name}, sites, Qualifier(name), kindIndex,
                 [&] { return subject() + std::string(name); });
    }
  }

  // A qualified name whose interface a unit that writes it neither imports
  // nor declares around the place. Once said for an interface, it is not
  // said again: one IMPORT mends every argument.
  template <typename What>
  void Unimported(const EventFile::Event& event, Place place,
                  const std::vector<std::pair<std::size_t, int>>& sites, std::string_view qualifier,
                  int kind, What what) {
    Said& said = importedEverywhere_[static_cast<std::size_t>(StyleOf(event.style))]
                                    [static_cast<std::size_t>(kind)][qualifier];
    if (said == Said::Unknown) {
      bool everywhere = std::all_of(sites.begin(), sites.end(), [&](const auto& site) {
        return Imported(qualifier, site.first);
      });
      said = everywhere ? Said::Nothing : Said::Maybe;
    }
    if (said == Said::Nothing) return;
    if (told_.Find(qualifier)) {
      said = Said::Nothing;  // nothing more to say about it
      return;
    }
    for (const auto& [unit, scope] : sites) {
      if (Imported(qualifier, unit) || DeclaredAround(qualifier, scope, event)) continue;
      told_[qualifier] = true;
      said = Said::Nothing;
      std::string name(qualifier);
      bool model = learned_.imports[unit].model;
      std::size_t warning =
          Warn(Code::MissingImport, place,
               what() + ", but " + Unit(unit) + " does not import " + name +
                   (model ? ": add IMPORT " + name
                          : ", and its template takes no IMPORT of the event file: use a name "
                            "that needs no import there"));
      if (model) AddImport(warning, name);
      return;
    }
  }

  // The fix that imports the interface: the name at the end of the file's
  // last IMPORT list, or a list of its own at the top of the file.
  void AddImport(std::size_t warning, const std::string& name) {
    Place place{1, file_.Text().substr(0, 0)};
    std::string text = "IMPORT " + name + ";\n";
    if (!file_.imports.empty()) {
      const EventFile::Import& last = file_.imports.back();
      place = {last.line, last.name.substr(last.name.size())};
      text = ", " + name;
    }
    Propose({warning, "add IMPORT " + name, place, text, Brings::Import, name, 0});
  }

  bool Imported(std::string_view name, std::size_t unit) const {
    std::span<const std::string_view> fixed = learned_.imports[unit].fixed;
    if (std::find(fixed.begin(), fixed.end(), name) != fixed.end()) return true;
    return learned_.imports[unit].model && fileImports_.First(name) != ImportIndex::kNone;
  }

  // Whether the scope or one around it declares the name in the event,
  // whose arguments argIndex_ holds.
  bool DeclaredAround(std::string_view name, int scope, const EventFile::Event& event) const {
    for (; scope >= 0; scope = learned_.scopes[static_cast<std::size_t>(scope)].parent) {
      const LearnedScope& s = learned_.scopes[static_cast<std::size_t>(scope)];
      for (const FixedName& f : s.fixed) {
        if (f.text == name) return true;
      }
      for (const Name& pattern : s.events) {
        unsigned styles = pattern.styles;
        std::optional<std::string_view> made = pattern.Match(name);
        if (!made) continue;
        if (s.style >= 0 && *made == file_.View(event.name)) return true;
        if (s.style < 0 && Earliest(index_.FirstOfEachStyle(*made), styles, SIZE_MAX) >= 0)
          return true;
      }
      for (const Name& pattern : s.args) {
        std::optional<std::string_view> made = pattern.Match(name);
        if (made && argIndex_.First(*made) != ArgumentIndex::kNone) return true;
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
      if (!IsEventKeyword(word)) continue;
      if (word.size() == line.size()) continue;
      Warn(Code::AlgDataTakesEvents, {file_.algData->line, {}},
           "the ALGDATA section runs to the end of the file and takes in " +
               QuotedForMessage(line) +
               ", which reads like an event declaration: end the section "
               "with a blank line before the events");
      return;
    }
  }

  // ---------------------------------------------------------------------------
  // Fixes. Each is proposed as it is found and made at the end, only where
  // the name or the import that it brings is free: a fix brings no warning
  // of its own. What is free is judged as the check judges it, erring
  // towards making no fix.

  enum class Brings : std::uint8_t { Import, EventName, ArgumentName };

  struct Proposal {
    std::size_t warning;
    std::string title;
    Place place;
    std::string text;
    Brings brings;
    std::string name;       // the import's, or the event's or argument's new name
    std::size_t event = 0;  // renamed, or whose argument is renamed
  };

  void Propose(Proposal proposal) { proposals_.push_back(std::move(proposal)); }

  std::size_t EventNumber(const EventFile::Event& event) const {
    return static_cast<std::size_t>(&event - file_.events.data());
  }

  void MakeFixes() {
    for (const Proposal& p : proposals_) {
      if (!Free(p)) continue;
      findings_.AddFix(p.warning, p.title, p.place, p.text);
      std::string_view name = p.name;
      switch (p.brings) {
        case Brings::Import: madeImports_.insert(name); break;
        case Brings::EventName: madeEvents_.emplace(name, p.place.text); break;
        case Brings::ArgumentName: madeArgs_.emplace(std::pair(p.event, name), p.place.text); break;
      }
    }
  }

  bool Free(const Proposal& p) const {
    switch (p.brings) {
      case Brings::Import: return FreeImport(p.name);
      case Brings::EventName: return FreeEventName(p);
      case Brings::ArgumentName: return FreeArgumentName(p);
    }
    return false;
  }

  // An interface imported already, or one that no unit would find fault with.
  bool FreeImport(std::string_view name) const {
    if (fileImports_.First(name) != ImportIndex::kNone || madeImports_.count(name)) return true;
    if (NameFault(name, learned_.importUse)) return false;
    for (const UnitTemplate& unit : units_) {
      if (InterfaceOf(unit.outputName) == name) return false;
    }
    return std::all_of(learned_.scopes.begin(), learned_.scopes.end(),
                       [&](const LearnedScope& scope) { return TakesImport(scope, name); });
  }

  // Whether a scope can take one more import of the event file: it is none
  // that declares them, it imports the name itself, or it declares nothing
  // of the name and no event makes the name there. Those that declare them
  // are the units' own scopes, where no argument's name is.
  bool TakesImport(const LearnedScope& scope, std::string_view name) const {
    if (!scope.modelImports) return true;
    bool declared = false;
    for (const FixedName& f : scope.fixed) {
      if (f.text != name) continue;
      if (f.origin == Origin::Imported) return true;
      declared = true;
    }
    if (declared) return false;
    for (const Name& pattern : scope.events) {
      std::optional<std::string_view> made = pattern.Match(name);
      if (made && (HasEvent(*made, pattern.styles) || madeEvents_.count(*made))) return false;
    }
    return true;
  }

  bool HasEvent(std::string_view name, unsigned styles) const {
    return Earliest(index_.FirstOfEachStyle(name), styles, SIZE_MAX) >= 0;
  }

  // Whether a scope that declares the event file's imports makes one that
  // a fix brings of the name of an event of the style.
  bool MakesMadeImport(std::string_view name, int style) const {
    for (const LearnedScope& scope : learned_.scopes) {
      if (!scope.modelImports) continue;
      for (const Name& pattern : scope.events) {
        if (!(pattern.styles & 1u << style)) continue;
        for (std::string_view import : madeImports_) {
          if (pattern.Match(import) == name) return true;
        }
      }
    }
    return false;
  }

  bool FreeEventName(const Proposal& p) const {
    const EventFile::Event& event = file_.events[p.event];
    int style = StyleOf(event.style);
    auto s = static_cast<std::size_t>(style);
    std::string_view name = p.name;
    const std::array<std::uint32_t, kStyles>* forbidden = forbiddenEvents_.Find(name);
    if (NameFault(name, learned_.eventUse[s]) || (forbidden && (*forbidden)[s]) ||
        HasEvent(name, (1u << kStyles) - 1) || MakesMadeImport(name, style)) {
      return false;
    }
    if (auto made = madeEvents_.find(name);
        made != madeEvents_.end() && made->second != file_.View(event.name))
      return false;
    return !PairMakesAnother(name, style) && !ArgumentMakes(event, name);
  }

  // Whether an event of the name and style makes, through a pair of
  // patterns, a name that another event makes.
  bool PairMakesAnother(std::string_view name, int style) const {
    std::string made;
    for (const EventPair& pair : eventPairs_) {
      const std::pair<const Name*, const Name*> ways[] = {{pair.a, pair.b}, {pair.b, pair.a}};
      const unsigned styles[] = {pair.stylesA, pair.stylesB};
      for (int way = 0; way < 2; ++way) {
        if (!(styles[way] & 1u << style)) continue;
        const auto [mine, theirs] = ways[way];
        made.assign(mine->prefix).append(name).append(mine->suffix);
        std::optional<std::string_view> other = theirs->Match(made);
        if (other && HasEvent(*other, styles[1 - way])) return true;
      }
    }
    return false;
  }

  // Whether an argument of the event makes the name that the event would
  // make under the new name.
  bool ArgumentMakes(const EventFile::Event& event, std::string_view name) const {
    std::string made;
    for (const ArgPair& pair :
         styleScopes_[static_cast<std::size_t>(StyleOf(event.style))].argEventPairs) {
      for (const EventFile::EventArg& arg : file_.ArgsOf(event)) {
        made.assign(pair.arg->prefix).append(file_.View(arg.name)).append(pair.arg->suffix);
        if (pair.other->Match(made) == name) return true;
      }
    }
    return false;
  }

  bool FreeArgumentName(const Proposal& p) const {
    const EventFile::Event& event = file_.events[p.event];
    int style = StyleOf(event.style);
    const StyleScope& scope = styleScopes_[static_cast<std::size_t>(style)];
    std::string_view name = p.name;
    if (NameFault(name, learned_.argUse[static_cast<std::size_t>(style)]) ||
        scope.forbiddenArgs.Find(name)) {
      return false;
    }
    std::span<const EventFile::EventArg> args = file_.ArgsOf(event);
    for (const EventFile::EventArg& arg : args) {
      if (file_.View(arg.name) == name) return false;
    }
    if (auto made = madeArgs_.find(std::pair(p.event, name));
        made != madeArgs_.end() && made->second != p.place.text) {
      return false;
    }
    std::string made;
    for (const ArgPair& pair : scope.argEventPairs) {
      made.assign(pair.arg->prefix).append(name).append(pair.arg->suffix);
      if (pair.other->Match(made) == file_.View(event.name)) return false;
    }
    // The pairs go both ways, so that one way is enough.
    for (const ArgPair& pair : scope.argArgPairs) {
      made.assign(pair.arg->prefix).append(name).append(pair.arg->suffix);
      std::optional<std::string_view> other = pair.other->Match(made);
      if (other && std::any_of(args.begin(), args.end(),
                               [&](const auto& arg) { return file_.View(arg.name) == *other; })) {
        return false;
      }
    }
    return true;
  }

  std::optional<std::string_view> view_;
  EventIndex index_;
  // Whether anything is to be said about an interface, which is nothing once
  // every unit that writes it imports it or its warning is out: by style, for
  // types and print procedures.
  enum class Said : std::uint8_t { Unknown, Maybe, Nothing };
  std::array<std::array<NameTable<Said>, 2>, kStyles> importedEverywhere_;
  NameTable<bool> told_;  // interfaces already said to be missing
  // The verdicts on spellings, and the styles whose events need a closer
  // look, as bits of verdicts: see Vocabulary. An argument's verdict takes
  // two bits of its byte for each style, a group's one.
  static_assert(2 * kStyles <= 8, "each verdict's bits fit in its byte");
  VerdictCache<ShortKey, std::uint8_t> argVerdicts_;
  VerdictCache<GroupKey, std::uint8_t> groupVerdicts_;
  unsigned argLooks_ = 0, groupLooks_ = 0;
  struct ArgName {
    const EventFile* file = nullptr;
    std::string_view operator()(const EventFile::EventArg& arg) const {
      return file->View(arg.name);
    }
  };
  using ArgumentIndex = NameIndex<EventFile::EventArg, ArgName>;
  ArgumentIndex argIndex_{ArgName{&file_}};  // of the event whose arguments are looked at
  std::vector<Proposal> proposals_;
  // What the fixes made so far bring: imports, new names of events with
  // their old ones, and new names of arguments by event with their old ones.
  std::set<std::string_view> madeImports_;
  std::map<std::string_view, std::string_view> madeEvents_;
  std::map<std::pair<std::size_t, std::string_view>, std::string_view> madeArgs_;
};

}  // namespace

std::vector<Diagnostic> CheckModel(const EventFile& file, std::string_view algName,
                                   std::optional<std::string_view> viewName,
                                   std::span<const UnitTemplate> units) {
  Learned learned = Learn(algName, viewName, units);
  return Checker(file, learned, algName, viewName, units).Run();
}

}  // namespace tessel
