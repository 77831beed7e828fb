#include "ReferenceExpander.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Directives.h"
#include "EventFile.h"
#include "FileLayer.h"

namespace tessel::fuzz::reference {
using namespace tessel::Template;
namespace {

// Ends an expansion from any depth; Generate turns it into its result. An
// over-long import name carries the character that went past the limit, which
// lies in the template when template text brought it.
struct Stop {
  explicit Stop(Result r, const char* c = nullptr, std::string why = "")
      : result(r), at(c), reason(std::move(why)) {}

  Result result;
  const char* at;
  std::string reason;
};

// 1025 as "1,025", as messages write counts.
std::string ThousandsOf(std::size_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

// Told of each line feed that the writer puts out, with the character it was
// given (null when it made the line feed itself).
class LineEnds {
 public:
  virtual void Ended(const char* lineFeed) = 0;

 protected:
  ~LineEnds() = default;
};

// The generated-text writer. It buffers output in pieces of at most kMaxWrite
// characters, and turns lines that begin with "$" into a set of interface
// names, written as wrapped IMPORT statements when a "!" arrives. Runs of text
// are copied whole: only a "$" at the start of a line (while copying) or a
// character that a name drops or ends on (while collecting) needs a look.
class Output {
 public:
  Output(Writer& out, LineEnds* lineEnds)
      : out_(out),
        lineEnds_(lineEnds),
        buffer_(std::make_unique_for_overwrite<char[]>(kMaxWrite)) {}

  void PutChar(char c) {
    if (collecting_) {
      Collect(std::string_view(&c, 1));
      return;
    }
    if (atLineStart_ && c == '$') return StartCollecting();
    if (count_ == kMaxWrite) Flush();
    buffer_[count_++] = c;
    atLineStart_ = c == '\n';
    if (lineEnds_ && c == '\n') lineEnds_->Ended(nullptr);
  }

  // The same as PutChar for each character of text.
  void PutText(std::string_view text) {
    while (!text.empty()) {
      if (collecting_) {
        text.remove_prefix(Collect(text));
        continue;
      }
      std::size_t start = CollectionStart(text);
      Copy(text.substr(0, start));
      if (start == std::string_view::npos) return;
      StartCollecting();
      text.remove_prefix(start + 1);
    }
  }

  // The same as PutText for a text without line feeds, such as a name of the
  // event file: only its first character could start a collection.
  void PutWord(std::string_view word) {
    assert(word.find('\n') == std::string_view::npos);
    if (word.empty()) return;
    if (collecting_ || (atLineStart_ && word[0] == '$') || word.size() > kMaxWrite - count_) {
      return PutText(word);
    }
    std::memcpy(&buffer_[count_], word.data(), word.size());
    count_ += word.size();
    atLineStart_ = false;
  }

  // The end of the template, or a bad template: names collected but not yet
  // emitted are lost, and the characters of a name not yet ended by a line
  // feed are written as text, as they stand.
  void Finish() {
    if (collecting_) Append(name_);
    Flush();
  }

  // Writes out what the buffer holds. A collection starts with a flush, so the
  // buffer stays empty while names are collected: when a name grows too long,
  // nothing is left to write.
  void Flush() {
    if (count_ == 0) return;
    IoStatus status = out_.Write(std::string_view(buffer_.get(), count_));
    count_ = 0;
    if (status == IoStatus::Interrupted) throw Stop{Result::WriteInterrupted};
    if (status != IoStatus::Ok) throw Stop{Result::WriteFailed};
  }

 private:
  static constexpr std::size_t kImportWidth = 64;

  // Generated text into the buffer, in copying mode.
  void Copy(std::string_view run) {
    if (run.empty()) return;
    Append(run);
    atLineStart_ = run.back() == '\n';
  }

  void Append(std::string_view run) {
    if (lineEnds_) ReportLineEnds(run);
    while (!run.empty()) {
      if (count_ == kMaxWrite) Flush();
      std::size_t n = std::min(kMaxWrite - count_, run.size());
      std::memcpy(&buffer_[count_], run.data(), n);
      count_ += n;
      run.remove_prefix(n);
    }
  }

  void ReportLineEnds(std::string_view run) {
    for (std::size_t i = run.find('\n'); i != std::string_view::npos; i = run.find('\n', i + 1)) {
      lineEnds_->Ended(run.data() + i);
    }
  }

  // The first "$" of text that would start a collection.
  std::size_t CollectionStart(std::string_view text) const {
    for (std::size_t d = text.find('$'); d != std::string_view::npos; d = text.find('$', d + 1)) {
      if (d == 0 ? atLineStart_ : text[d - 1] == '\n') return d;
    }
    return std::string_view::npos;
  }

  void StartCollecting() {
    Flush();
    collecting_ = true;
  }

  // Takes the characters of text up to and including the first one that ends
  // or leaves out of a name; returns how many it took.
  std::size_t Collect(std::string_view text) {
    std::size_t special = text.find_first_of(kNotInNames);
    std::string_view part = text.substr(0, special);
    if (part.size() > kMaxImportName - name_.size()) {
      throw Stop{Result::ImportNameTooLong, part.data() + (kMaxImportName - name_.size())};
    }
    name_ += part;
    if (special == std::string_view::npos) return text.size();
    switch (text[special]) {
      case '\n':
        if (!name_.empty()) AddName();
        break;
      case '!': EmitImports(); break;
      default: break;  // "$", CR and the blank are dropped
    }
    return special + 1;
  }

  static constexpr std::string_view kNotInNames = "\n!$\r ";

  void AddName() {
    auto [it, added] = names_.insert(name_);
    if (added) order_.push_back(&*it);
    name_.clear();
  }

  // Names join a statement while the column before their ", " plus their
  // length is at most 64, so a line can reach 66 characters before its ";".
  void EmitImports() {
    std::unordered_set<std::string> names = std::move(names_);
    std::vector<const std::string*> order = std::move(order_);
    names_.clear();
    order_.clear();
    name_.clear();
    collecting_ = false;
    bool lineOpen = false;
    std::size_t column = 0;
    for (const std::string* name : order) {
      if (lineOpen && column + name->size() > kImportWidth) {
        PutText(";\n");
        lineOpen = false;
      }
      if (lineOpen) {
        PutText(", ");
        column += 2;
      } else {
        static constexpr std::string_view kStatement = "<*NOWARN*> IMPORT ";
        PutText(kStatement);
        column = kStatement.size();
        lineOpen = true;
      }
      PutText(*name);
      column += name->size();
    }
    if (lineOpen) PutText(";");
  }

  Writer& out_;
  LineEnds* lineEnds_;
  std::unique_ptr<char[]> buffer_;  // kMaxWrite characters, count_ of them in use
  std::size_t count_ = 0;
  bool collecting_ = false;
  bool atLineStart_ = false;
  std::string name_;  // the name being collected
  // The import set, in the order the names first arrived.
  std::unordered_set<std::string> names_;
  std::vector<const std::string*> order_;
};

struct Found {
  Kind kind;
  std::size_t end;  // just after the marker, or after the line of a line directive
};

// The directive at the "#" at p, if any.
std::optional<Found> Classify(std::string_view t, std::size_t p) {
  bool lineStart = p == 0 || t[p - 1] == '\n';
  for (const Directive& d : kDirectives) {
    if (d.atLineStart && !lineStart) continue;
    if (t.compare(p, d.marker.size(), d.marker) != 0) continue;
    std::size_t end = p + d.marker.size();
    if (d.atLineStart) {
      std::size_t lineFeed = t.find('\n', end);
      end = lineFeed == std::string_view::npos ? t.size() : lineFeed + 1;
    }
    return Found{d.kind, end};
  }
  return std::nullopt;
}

using Event = EventFile::Event;
using EventArg = EventFile::EventArg;

std::string_view ModeText(tessel::ArgMode mode) {
  return mode == tessel::ArgMode::Readonly ? "READONLY " : "";
}

// Consecutive arguments belong to one group when the reader put them in one;
// equal spellings in separate groups do not count.
bool SameGroup(const EventArg& a, const EventArg& b) {
  return a.group == b.group;
}

class Expander final : LineEnds {
 public:
  Expander(const EventFile& file, std::string_view algName,
           std::optional<std::string_view> viewName, std::string_view t, Writer& out,
           LineOrigins* origins)
      : file_(file),
        algName_(algName),
        viewName_(viewName),
        t_(t),
        out_(out, origins ? this : nullptr),
        origins_(origins) {
    if (!origins) return;
    for (std::size_t i = t.find('\n'); i != std::string_view::npos; i = t.find('\n', i + 1)) {
      lineFeeds_.push_back(i);
    }
  }

  void Run() {
    while (pos_ < t_.size()) {
      std::size_t hash = std::min(t_.find('#', pos_), t_.size());
      out_.PutText(t_.substr(pos_, hash - pos_));
      pos_ = hash;
      if (pos_ == t_.size()) break;
      std::optional<Found> d = ClassifyAt(pos_);
      if (!d) {
        at_ = pos_;
        out_.PutChar('#');
        ++pos_;
        continue;
      }
      Execute(d->kind, d->end);
    }
    out_.Finish();
    // A fault at the end of the generated text is one at the end of the template.
    if (origins_) {
      bool ended = t_.empty() || t_.back() == '\n';
      origins_->push_back(std::max<std::size_t>(lineFeeds_.size() + (ended ? 0 : 1), 1));
    }
  }

  // The template line of a fault, and its reason: a Stop from the writer
  // knows the character, a Stop of the expander the directive it was at.
  Fault Locate(const Stop& stop) const {
    std::size_t at = InTemplate(stop.at) ? static_cast<std::size_t>(stop.at - t_.data()) : at_;
    if (stop.result == Result::ImportNameTooLong) {
      return {LineOf(at), ThousandsOf(kMaxImportName + 1) + " characters, the limit is " +
                              ThousandsOf(kMaxImportName)};
    }
    return {LineOf(at), stop.reason};
  }

  // The text generated before a bad template.
  void FinishAfterFault() {
    try {
      out_.Finish();
    } catch (const Stop&) {
      // The fault is what the run reports.
    }
  }

 private:
  using Filter = std::optional<EventStyle>;

  // A line feed from the template is that line's; any other was written by
  // the directive being carried out.
  void Ended(const char* lineFeed) override {
    std::size_t at = InTemplate(lineFeed) ? static_cast<std::size_t>(lineFeed - t_.data()) : at_;
    std::size_t before = static_cast<std::size_t>(
        std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), at) - lineFeeds_.begin());
    origins_->push_back(before + 1);
  }

  bool InTemplate(const char* c) const {
    return std::less_equal<>()(t_.data(), c) && std::less<>()(c, t_.data() + t_.size());
  }

  [[noreturn]] static void BadTemplate(std::string reason) {
    throw Stop{Result::BadTemplate, nullptr, std::move(reason)};
  }

  std::size_t LineOf(std::size_t at) const {
    return static_cast<std::size_t>(std::count(t_.begin(), t_.begin() + at, '\n')) + 1;
  }

  // The marker of the directive being carried out, quoted.
  std::string Quoted() const { return Template::Quoted(MarkerOf(Classify(t_, at_)->kind)); }

  [[noreturn]] void NestedTooDeep() const {
    if (argLoopOpen_) {
      BadTemplate(Quoted() + " inside the argument loop of line " +
                  std::to_string(LineOf(argOpenAt_)) + ": loops nest two levels at most");
    }
    BadTemplate(Quoted() + " inside the event loop of line " +
                std::to_string(LineOf(eventOpenAt_)) +
                ": only \"#{\", an argument loop, may stand in an event loop");
  }

  void Execute(Kind kind, std::size_t q) {
    at_ = pos_;
    pos_ = q;
    switch (kind) {
      case Kind::OpenOutput: return StartLoop(EventStyle::OutputEvent, q);
      case Kind::OpenUpdate: return StartLoop(EventStyle::UpdateEvent, q);
      case Kind::OpenFeedback: return StartLoop(EventStyle::FeedbackEvent, q);
      case Kind::Open: return event_ ? StartArgLoop(q) : StartLoop(std::nullopt, q);
      case Kind::Close: return EndPass();
      case Kind::Separator: return Separate(q);
      default: return Substitute(kind);
    }
  }

  // A loop body is read once per pass, so what stands at each "#" in it is
  // worked out on the first pass and remembered.
  std::optional<Found> ClassifyAt(std::size_t p) {
    if (!event_) return Classify(t_, p);
    auto [it, added] = classified_.try_emplace(p);
    if (added) it->second = Classify(t_, p);
    return it->second;
  }

  // Just after the "#}" that matches an opener whose body starts at r, or the
  // end of the template. Nothing skipped is examined beyond loop structure.
  std::size_t SkipLoop(std::size_t r) {
    std::size_t depth = 1;
    while ((r = t_.find('#', r)) != std::string_view::npos) {
      std::optional<Found> d = ClassifyAt(r);
      if (d && IsOpener(d->kind)) {
        ++depth;
        r = d->end;
      } else if (d && d->kind == Kind::Close) {
        if (--depth == 0) return d->end;
        r = d->end;
      } else {
        ++r;
      }
    }
    return t_.size();
  }

  const Event* NextEvent(const Event* e, Filter filter) const {
    const Event* end = file_.events.data() + file_.events.size();
    for (; e != end; ++e) {
      if (!filter || e->style == *filter) return e;
    }
    return nullptr;
  }

  void StartLoop(Filter filter, std::size_t q) {
    if (event_) NestedTooDeep();  // an argument loop is open only inside an event loop
    event_ = NextEvent(file_.events.data(), filter);
    if (!event_) {
      pos_ = SkipLoop(q);
      return;
    }
    filter_ = filter;
    eventBodyStart_ = q;
    eventOpenAt_ = at_;
  }

  void StartArgLoop(std::size_t q) {
    if (argLoopOpen_) NestedTooDeep();
    std::span<const EventArg> args = file_.ArgsOf(*event_);
    if (args.empty()) {
      pos_ = SkipLoop(q);
      return;
    }
    argLoopOpen_ = true;
    argOpenAt_ = at_;
    argBodyStart_ = q;
    arg_ = args.data();
    argEnd_ = arg_ + args.size();
  }

  void EndPass() {
    if (argLoopOpen_) {
      if (++arg_ == argEnd_) {
        arg_ = nullptr;
        argLoopOpen_ = false;
      } else {
        pos_ = argBodyStart_;
      }
    } else if (event_) {
      event_ = NextEvent(event_ + 1, filter_);
      if (event_) pos_ = eventBodyStart_;
    } else {
      BadTemplate("\"#}\" with no loop open");
    }
  }

  // Between arguments the separator text is written; on the last one the
  // rest of the pass is skipped. The current argument stays as it is.
  void Separate(std::size_t q) {
    if (arg_ && arg_ + 1 != argEnd_) return;
    pos_ = SkipLoop(q);
    argLoopOpen_ = false;
  }

  const Event& CurrentEvent() const {
    if (!event_) BadTemplate(Quoted() + " outside an event loop");
    return *event_;
  }

  const EventArg& CurrentArg() const {
    if (!arg_) BadTemplate(Quoted() + " outside an argument loop");
    return *arg_;
  }

  std::span<const EventArg> CurrentArgs() const { return file_.ArgsOf(CurrentEvent()); }

  void Substitute(Kind kind) {
    switch (kind) {
      case Kind::AlgName: return out_.PutText(algName_);
      case Kind::ViewName: return out_.PutText(viewName_.value_or(""));
      case Kind::Imports: return GenImports();
      case Kind::Event: return out_.PutWord(file_.View(CurrentEvent().name));
      case Kind::EventStyle: return out_.PutWord(StyleName(CurrentEvent().style));
      case Kind::ArgStr: return GenArgs(CurrentArgs());
      case Kind::NonNullArgStr: return GenNonNullArgs(CurrentArgs());
      case Kind::SemiArgStr: return GenFramedArgs(CurrentArgs(), "; ", "");
      case Kind::ArgStrSemi: return GenFramedArgs(CurrentArgs(), "", "; ");
      case Kind::ArgTypes: return GenEach(CurrentArgs(), "", &Expander::TypeOf, ", ");
      case Kind::CommaArgTypes: return GenEach(CurrentArgs(), ", ", &Expander::TypeOf, ", ");
      case Kind::SpacedArgTypes: return GenEach(CurrentArgs(), "", &Expander::TypeOf, " ");
      case Kind::ArgNames: return GenEach(CurrentArgs(), "", &Expander::NameOf, ", ");
      case Kind::CommaArgNames: return GenEach(CurrentArgs(), ", ", &Expander::NameOf, ", ");
      case Kind::ArgName: return out_.PutWord(file_.View(CurrentArg().name));
      case Kind::ArgType: return out_.PutWord(TypeOf(CurrentArg()));
      case Kind::ArgFmt: return out_.PutWord(file_.View(file_.GroupOf(CurrentArg()).printProc));
      case Kind::EventPrio: return out_.PutChar(CurrentEvent().priority);
      case Kind::AlgData: return out_.PutText(file_.algData ? file_.algData->text : "");
      case Kind::ArgMode: return out_.PutWord(ModeText(file_.GroupOf(CurrentArg()).mode));
      // Loop structure, which Execute has already handled.
      case Kind::OpenOutput:
      case Kind::OpenUpdate:
      case Kind::OpenFeedback:
      case Kind::Open:
      case Kind::Close:
      case Kind::Separator: return;
    }
  }

  void GenImports() {
    for (const EventFile::Import& import : file_.imports) {
      out_.PutChar('$');
      out_.PutWord(import.name);
      out_.PutChar('\n');
    }
    out_.PutChar('!');
  }

  // " lo, hi: INTEGER; READONLY tag: TEXT": one mode and one type per group.
  void GenArgs(std::span<const EventArg> args) {
    out_.PutChar(' ');
    bool continuing = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const EventArg& a = args[i];
      if (!continuing) out_.PutWord(ModeText(file_.GroupOf(a).mode));
      out_.PutWord(file_.View(a.name));
      bool hasNext = i + 1 < args.size();
      continuing = hasNext && SameGroup(a, args[i + 1]);
      if (continuing) {
        out_.PutWord(", ");
      } else {
        out_.PutWord(": ");
        out_.PutWord(TypeOf(a));
        if (hasNext) out_.PutWord("; ");
      }
    }
  }

  void GenNonNullArgs(std::span<const EventArg> args) {
    if (args.empty()) return out_.PutWord("dummy : INTEGER");
    GenArgs(args);
  }

  // The argument string between before and after; nothing without arguments.
  void GenFramedArgs(std::span<const EventArg> args, std::string_view before,
                     std::string_view after) {
    if (args.empty()) return;
    out_.PutWord(before);
    GenArgs(args);
    out_.PutWord(after);
  }

  std::string_view TypeOf(const EventArg& a) const { return file_.View(file_.GroupOf(a).type); }
  std::string_view NameOf(const EventArg& a) const { return file_.View(a.name); }

  // One text per argument, joined by separator; nothing without arguments.
  void GenEach(std::span<const EventArg> args, std::string_view before,
               std::string_view (Expander::*text)(const EventArg&) const,
               std::string_view separator) {
    if (args.empty()) return;
    out_.PutWord(before);
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i > 0) out_.PutWord(separator);
      out_.PutWord((this->*text)(args[i]));
    }
  }

  const EventFile& file_;
  std::string_view algName_;
  std::optional<std::string_view> viewName_;
  std::string_view t_;
  Output out_;
  LineOrigins* origins_;
  std::vector<std::size_t> lineFeeds_;  // where the template's lines end, when origins_ is wanted

  std::size_t pos_ = 0;
  std::size_t at_ = 0;  // the "#" of the directive being carried out
  std::unordered_map<std::size_t, std::optional<Found>> classified_;
  Filter filter_;
  std::size_t eventBodyStart_ = 0;
  std::size_t eventOpenAt_ = 0;
  const Event* event_ = nullptr;  // present exactly while an event loop is open
  bool argLoopOpen_ = false;
  std::size_t argBodyStart_ = 0;
  std::size_t argOpenAt_ = 0;
  const EventArg* arg_ = nullptr;  // outside an argument loop: none, or a last argument
  const EventArg* argEnd_ = nullptr;
};

}  // namespace

Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, std::string_view templateText,
                Writer& out, Fault* fault, LineOrigins* origins) {
  Expander expander(file, algName, viewName, templateText, out, origins);
  try {
    expander.Run();
  } catch (const Stop& stop) {
    bool templateFault =
        stop.result == Result::BadTemplate || stop.result == Result::ImportNameTooLong;
    if (templateFault && fault) *fault = expander.Locate(stop);
    // A name that grew too long is dropped, with nothing before it left to write.
    if (stop.result == Result::BadTemplate) expander.FinishAfterFault();
    return stop.result;
  }
  return Result::Done;
}

}  // namespace tessel::fuzz::reference
