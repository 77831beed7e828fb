#include "Template.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Directives.h"
#include "EventFile.h"
#include "FileLayer.h"
#include "TemplateCut.h"

namespace tessel::Template {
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

// The import set: the distinct names in the order they first arrived, one
// after another in one string, with the name being collected after them. A
// table of open addressing, of the names' numbers by hash, tells whether a
// name is new without a node of its own for each name: a unit's names are
// few, but a loop over a large file's imports can bring many.
class ImportSet {
 public:
  std::size_t PendingSize() const { return text_.size() - NamesEnd(); }
  std::string_view Pending() const { return std::string_view(text_).substr(NamesEnd()); }
  void AddToPending(std::string_view part) { text_ += part; }

  // The name collected so far joins the set, unless it is there already.
  void AddPending() {
    if (2 * (ends_.size() + 1) > slots_.size()) Grow();
    std::size_t* slot = SlotOf(Pending());
    if (*slot != 0) {
      text_.resize(NamesEnd());
      return;
    }
    ends_.push_back(text_.size());
    *slot = ends_.size();
  }

  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(start, ends_[i] - start);
  }

  // Empty again; the room taken stays for the next collection.
  void Clear() {
    text_.clear();
    ends_.clear();
    slots_.clear();
  }

 private:
  static constexpr std::size_t kFirstSlots = 16;

  std::size_t NamesEnd() const { return ends_.empty() ? 0 : ends_.back(); }

  // The slot that holds the number (from 1) of the name equal to name, or
  // the empty one (0) where it would go. The table is at most half full and
  // its size a power of two, so the search ends at an empty slot.
  std::size_t* SlotOf(std::string_view name) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>()(name) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == 0 || (*this)[slots_[i] - 1] == name) return &slots_[i];
    }
  }

  void Grow() {
    std::size_t size = std::max(kFirstSlots, 2 * slots_.size());
    slots_.assign(size, 0);
    ends_.reserve(size / 2);  // all the names the table takes before it grows again
    for (std::size_t i = 0; i < ends_.size(); ++i) *SlotOf((*this)[i]) = i + 1;
  }

  std::string text_;
  std::vector<std::size_t> ends_;   // where each name ends in text_
  std::vector<std::size_t> slots_;  // empty while no name is in the set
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
        buffer_(std::make_unique_for_overwrite<char[]>(kMaxWrite + kSlack)),
        cursor_(buffer_.get()) {
    SetCollecting(false);
  }

  // Writes text as generated, character by character as the rules say.
  void PutText(std::string_view text) {
    while (!text.empty()) {
      if (collecting_) {
        text.remove_prefix(Collect(text));
        continue;
      }
      std::size_t start = CollectionStart(text);
      Append(text.substr(0, start));
      if (start == std::string_view::npos) return;
      StartCollecting();
      text.remove_prefix(start + 1);
    }
  }

  // The fast paths, which write names and runs straight into the buffer.
  class Pen;

  // The end of the template, or a bad template: names collected but not yet
  // emitted are lost, and the characters of a name not yet ended by a line
  // feed are written as text, as they stand.
  void Finish() {
    if (collecting_) Append(imports_.Pending());
    Flush();
  }

 private:
  static constexpr std::size_t kImportWidth = 64;

  // Writes out what the buffer holds. A collection starts with a flush, so the
  // buffer stays empty while names are collected: when a name grows too long,
  // nothing is left to write.
  void Flush() {
    if (cursor_ == buffer_.get()) return;
    startsLine_ = cursor_[-1] == '\n';
    IoStatus status = out_.Write(std::string_view(buffer_.get(), Count()));
    cursor_ = buffer_.get();
    if (status == IoStatus::Interrupted) throw Stop{Result::WriteInterrupted};
    if (status != IoStatus::Ok) throw Stop{Result::WriteFailed};
  }

  std::size_t Count() const { return static_cast<std::size_t>(cursor_ - buffer_.get()); }

  // Whether the last character copied was a line feed: the buffer's last, or
  // when it is empty, the last of what was written out (none at first).
  bool AtLineStart() const { return cursor_ == buffer_.get() ? startsLine_ : cursor_[-1] == '\n'; }

  // Copies a name of the event file or a text of the program exactly: its
  // source may end anywhere. A name of 8 to 16 characters takes two
  // overlapping moves of 8; a shorter one, seven moves of a character, the
  // last ones repeating its last character, since a test of its length would
  // often be guessed wrong, short names being of every length.
  [[gnu::always_inline]] static void CopyShort(char* to, const char* from, std::size_t n) {
    if (n > 16) {
      std::memcpy(to, from, n);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n > 0) {
      for (std::size_t i = 0; i < 7; ++i) {
        std::size_t j = std::min(i, n - 1);
        to[j] = from[j];
      }
    }
  }

  // Generated text into the buffer, in copying mode.
  void Append(std::string_view run) {
    if (lineEnds_) ReportLineEnds(run);
    while (!run.empty()) {
      if (Count() == kMaxWrite) Flush();
      std::size_t n = std::min(kMaxWrite - Count(), run.size());
      std::memcpy(cursor_, run.data(), n);
      cursor_ += n;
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
      if (d == 0 ? AtLineStart() : text[d - 1] == '\n') return d;
    }
    return std::string_view::npos;
  }

  void StartCollecting() {
    Flush();
    SetCollecting(true);
  }

  // While names are collected the buffer stays empty, so no room sends every
  // run and name the long way.
  void SetCollecting(bool collecting) {
    collecting_ = collecting;
    end_ = buffer_.get() + (collecting ? 0 : kMaxWrite);
  }

  // Takes the characters of text up to and including the first one that ends
  // or leaves out of a name; returns how many it took.
  std::size_t Collect(std::string_view text) {
    // A test of each character, not find_first_of, which searches the set
    // for every character of the text.
    auto special = std::find_if(text.begin(), text.end(), NotInNames);
    std::string_view part(text.begin(), special);
    std::size_t room = kMaxImportName - imports_.PendingSize();
    if (part.size() > room) throw Stop{Result::ImportNameTooLong, part.data() + room};
    imports_.AddToPending(part);
    if (special == text.end()) return text.size();
    switch (*special) {
      case '\n':
        if (imports_.PendingSize() > 0) imports_.AddPending();
        break;
      case '!': EmitImports(); break;
      default: break;  // "$", CR and the blank are dropped
    }
    return part.size() + 1;
  }

  static bool NotInNames(char c) {
    return c == '\n' || c == '!' || c == '$' || c == '\r' || c == ' ';
  }

  // Names join a statement while the column before their ", " plus their
  // length is at most 64, so a line can reach 66 characters before its ";".
  // The statements go straight into the buffer: with no "$" in them, as
  // names drop it, they cannot start a collection.
  void EmitImports() {
    SetCollecting(false);
    bool lineOpen = false;
    std::size_t column = 0;
    for (std::size_t i = 0; i < imports_.size(); ++i) {
      std::string_view name = imports_[i];
      if (lineOpen && column + name.size() > kImportWidth) {
        Append(";\n");
        lineOpen = false;
      }
      if (lineOpen) {
        Append(", ");
        column += 2;
      } else {
        static constexpr std::string_view kStatement = "<*NOWARN*> IMPORT ";
        Append(kStatement);
        column = kStatement.size();
        lineOpen = true;
      }
      Append(name);
      column += name.size();
    }
    if (lineOpen) Append(";");
    imports_.Clear();
  }

  Writer& out_;
  LineEnds* lineEnds_;
  std::unique_ptr<char[]> buffer_;  // kMaxWrite characters and kSlack to spare
  char* cursor_;                    // the end of what the buffer holds
  char* end_;                       // the end of the fast paths' room
  bool startsLine_ = false;         // the last character written out was a line feed
  bool collecting_ = false;
  ImportSet imports_;
};

// The writer's position while the walk writes names and runs, held in a
// local: in a member, as far as the compiler knows, any character stored could
// change it, so every put would wait for the store before it. Everything
// else goes through the Output, which is handed the position first; so does
// a fault (see Expander::Run). Every member is inlined, so that the pen's
// address never leaves its function and the position stays in a register.
class Output::Pen {
 public:
  explicit Pen(Output& out) : out_(out) { Hold(); }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;

  // The same as PutText for a run of template text that cannot start a
  // collection: it does not start with a "$" and holds none just after a line
  // feed, and line ends are not being reported. Most runs are short: their
  // first kSlack characters are copied as one block of fixed size, which may
  // read and write past the run's end, since the template's copy and the
  // buffer both have kSlack characters to spare.
  [[gnu::always_inline]] void PutRun(const char* run, std::size_t length) {
    if (length > Room()) return PutText(std::string_view(run, length));
    std::memcpy(at_, run, kSlack);
    if (length > kSlack) std::memcpy(at_ + kSlack, run + kSlack, length - kSlack);
    at_ += length;
  }

  // The same as PutText for a text that neither starts with a "$" nor holds
  // a line feed, such as a name of the event file, so that it cannot start a
  // collection or end a line.
  [[gnu::always_inline]] void PutName(std::string_view name) {
    assert((name.empty() || name[0] != '$') && name.find('\n') == std::string_view::npos);
    if (name.size() > Room()) return PutText(name);
    CopyShort(at_, name.data(), name.size());
    at_ += name.size();
  }

  // PutName for a name of at most kReadAhead characters that many may be read
  // from: one move of fixed size, where CopyShort would take several.
  [[gnu::always_inline]] void PutReadAhead(std::string_view name) {
    static constexpr std::size_t kReadAhead = EventFile::kReadAhead;
    static_assert(kReadAhead <= kSlack);
    assert(name.size() <= kReadAhead);
    if (name.size() > Room()) return PutText(name);
    std::memcpy(at_, name.data(), kReadAhead);
    at_ += name.size();
  }

  // The same as PutText for a text without line feeds: only its first
  // character could start a collection.
  [[gnu::always_inline]] void PutWord(std::string_view word) {
    if (!word.empty() && word[0] == '$') return PutText(word);
    PutName(word);
  }

  // "READONLY " or nothing. The nine characters are stored either way and
  // kept only for READONLY: modes are mixed, so a branch would often be
  // guessed wrong.
  [[gnu::always_inline]] void PutMode(ArgMode mode) {
    static constexpr std::string_view kReadonly = "READONLY ";
    std::size_t length = mode == ArgMode::Readonly ? kReadonly.size() : 0;
    if (kReadonly.size() > Room()) return PutText(kReadonly.substr(0, length));
    std::memcpy(at_, kReadonly.data(), kReadonly.size());
    at_ += length;
  }

  [[gnu::always_inline]] void PutChar(char c) {
    if (c == '$' || c == '\n' || at_ == end_) return PutText(std::string_view(&c, 1));
    *at_++ = c;
  }

  [[gnu::always_inline]] void PutText(std::string_view text) {
    Release();
    out_.PutText(text);
    Hold();
  }

  // Hands the position back to the Output for other writing, and takes it
  // again afterwards.
  [[gnu::always_inline]] void Release() {
    out_.cursor_ = at_;
    held_ = false;
  }
  [[gnu::always_inline]] void Hold() {
    at_ = out_.cursor_;
    end_ = out_.end_;
    held_ = true;
  }
  bool Held() const { return held_; }

 private:
  std::size_t Room() const { return static_cast<std::size_t>(end_ - at_); }

  Output& out_;
  char* at_;
  char* end_;
  bool held_;
};

using Event = EventFile::Event;
using EventArg = EventFile::EventArg;

// Consecutive arguments belong to one group when the reader put them in one;
// equal spellings in separate groups do not count.
bool SameGroup(const EventArg& a, const EventArg& b) {
  return a.group == b.group;
}

class Expander final : LineEnds {
 public:
  // Steps point into t, which has kSlack characters to spare.
  Expander(const EventFile& file, std::string_view algName,
           std::optional<std::string_view> viewName, std::string_view t,
           std::span<const Step> steps, Writer& out, LineOrigins* origins, LineEvents* events)
      : file_(file),
        algName_(algName),
        viewName_(viewName),
        t_(t),
        steps_(steps),
        out_(out, origins ? this : nullptr),
        origins_(origins),
        events_(events) {
    if (!origins) return;
    for (std::size_t i = t_.find('\n'); i != std::string_view::npos; i = t_.find('\n', i + 1)) {
      lineFeeds_.push_back(i);
    }
  }

  void Run() {
    Output::Pen pen(out_);
    try {
      for (const Step* step = steps_.data();; step = Execute(*step, pen)) {
        if (step->fast) {
          pen.PutRun(step->run, step->length);
        } else {
          pen.Release();
          PutSlowly(std::string_view(step->run, step->length));
          pen.Hold();
        }
        if (step->ends) break;
      }
    } catch (const Stop&) {
      // The text generated before a fault is written out after it.
      if (pen.Held()) pen.Release();
      throw;
    }
    pen.Release();
    out_.Finish();
    // A fault at the end of the generated text is one at the end of the template.
    if (origins_) {
      bool ended = t_.empty() || t_.back() == '\n';
      origins_->push_back(std::max<std::size_t>(lineFeeds_.size() + (ended ? 0 : 1), 1));
      KeepEvent();
    }
  }

  // The template line of a fault, and its reason: a Stop from the writer
  // knows the character, a Stop of the expander the directive it was at.
  Fault Locate(const Stop& stop) const {
    std::size_t at = InTemplate(stop.at) ? static_cast<std::size_t>(stop.at - t_.data()) : At();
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
    std::size_t at = InTemplate(lineFeed) ? static_cast<std::size_t>(lineFeed - t_.data()) : At();
    std::size_t before = static_cast<std::size_t>(
        std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), at) - lineFeeds_.begin());
    origins_->push_back(before + 1);
    KeepEvent();
  }

  void KeepEvent() {
    if (!events_) return;
    events_->push_back(event_ ? static_cast<std::uint32_t>(event_ - file_.events.data())
                              : kNoEvent);
  }

  // Where the "#" being carried out stands: a directive, or one that begins
  // none, which is where the writer places what it makes itself.
  std::size_t At() const {
    if (textHash_) return *textHash_;
    return at_ ? AtOf(*at_) : 0;
  }

  // Where the directive that ends a step stands, or the end of the template.
  std::size_t AtOf(const Step& step) const {
    return static_cast<std::size_t>(step.run + step.length - t_.data());
  }

  bool InTemplate(const char* c) const {
    return std::less_equal<>()(t_.data(), c) && std::less<>()(c, t_.data() + t_.size());
  }

  // A run that may start a collection, or any run while line ends are
  // reported; then each "#" in it is, until the next, the "#" carried out.
  void PutSlowly(std::string_view run) {
    if (!origins_) return out_.PutText(run);
    std::size_t hash = run.find('#');
    out_.PutText(run.substr(0, hash));
    while (hash != std::string_view::npos) {
      run.remove_prefix(hash);
      textHash_ = static_cast<std::size_t>(run.data() - t_.data());
      hash = run.find('#', 1);
      out_.PutText(run.substr(0, hash));
    }
    textHash_.reset();
  }

  [[noreturn]] static void BadTemplate(std::string reason) {
    throw Stop{Result::BadTemplate, nullptr, std::move(reason)};
  }

  std::size_t LineOf(std::size_t at) const {
    return static_cast<std::size_t>(std::count(t_.begin(), t_.begin() + at, '\n')) + 1;
  }

  // The marker of the directive being carried out, quoted.
  std::string Quoted() const { return Template::Quoted(MarkerOf(at_->kind)); }

  [[noreturn]] void NestedTooDeep() const {
    if (argLoopOpen_) {
      BadTemplate(Quoted() + " inside the argument loop of line " +
                  std::to_string(LineOf(AtOf(argBody_[-1]))) + ": loops nest two levels at most");
    }
    BadTemplate(Quoted() + " inside the event loop of line " +
                std::to_string(LineOf(AtOf(eventBody_[-1]))) +
                ": only \"#{\", an argument loop, may stand in an event loop");
  }

  // The event of a pass of the event loop, if it has that many passes.
  const Event* EventOfPass(std::size_t pass) {
    if (!filter_) return pass < file_.events.size() ? &file_.events[pass] : nullptr;
    std::span<const std::uint32_t> picked = EventsOf(*filter_);
    return pass < picked.size() ? &file_.events[picked[pass]] : nullptr;
  }

  // The indexes of the events of a style, found once per expansion without a
  // branch per event: a search for the next one at each pass would end with a
  // wrong guess nearly every time, the styles being mixed.
  std::span<const std::uint32_t> EventsOf(EventStyle style) {
    std::optional<std::vector<std::uint32_t>>& picked = ofStyle_[static_cast<std::size_t>(style)];
    if (picked) return *picked;
    const std::vector<Event>& events = file_.events;
    std::size_t count = static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [style](const Event& e) { return e.style == style; }));
    picked.emplace(count + 1);  // the last index stored may be one of no match
    std::size_t n = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
      (*picked)[n] = static_cast<std::uint32_t>(i);
      n += events[i].style == style ? 1 : 0;
    }
    picked->pop_back();
    return *picked;
  }

  const Step* SkipLoop(const Step& opener) const { return &steps_[opener.skipTo]; }

  // Each of these returns the step to take next.
  const Step* StartLoop(Filter filter, const Step& opener) {
    if (event_) NestedTooDeep();  // an argument loop is open only inside an event loop
    filter_ = filter;
    pass_ = 0;
    event_ = EventOfPass(0);
    if (!event_) return SkipLoop(opener);
    eventBody_ = &opener + 1;
    return eventBody_;
  }

  const Step* StartArgLoop(const Step& opener) {
    if (argLoopOpen_) NestedTooDeep();
    std::span<const EventArg> args = file_.ArgsOf(*event_);
    if (args.empty()) return SkipLoop(opener);
    argLoopOpen_ = true;
    argBody_ = &opener + 1;
    arg_ = args.data();
    argEnd_ = arg_ + args.size();
    return argBody_;
  }

  [[gnu::always_inline]] const Step* EndPass(const Step& close) {
    if (argLoopOpen_) {
      if (++arg_ != argEnd_) return argBody_;
      arg_ = nullptr;
      argLoopOpen_ = false;
    } else if (event_) {
      event_ = EventOfPass(++pass_);
      if (event_) return eventBody_;
    } else {
      BadTemplate("\"#}\" with no loop open");
    }
    return &close + 1;
  }

  // Between arguments the separator text is written; on the last one the
  // rest of the pass is skipped. The current argument stays as it is.
  [[gnu::always_inline]] const Step* Separate(const Step& separator) {
    if (arg_ && arg_ + 1 != argEnd_) return &separator + 1;
    argLoopOpen_ = false;
    return SkipLoop(separator);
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

  // Inlined into the walk, where it is the most frequent step. Returns the
  // step to take next.
  [[gnu::always_inline]] const Step* Execute(const Step& d, Output::Pen& pen) {
    at_ = &d;
    // The commonest directives are tested for first: a test of one kind is
    // guessed right more often than the switch's single jump for all kinds,
    // which repeats them so as to stay exhaustive.
    if (d.kind == Kind::Event) return PutEventName(pen, d);
    if (d.kind == Kind::Close) return EndPass(d);
    if (d.kind == Kind::ArgName) return PutArgName(pen, d);
    if (d.kind == Kind::ArgType) return PutArgType(pen, d);
    switch (d.kind) {
      case Kind::OpenOutput: return StartLoop(EventStyle::OutputEvent, d);
      case Kind::OpenUpdate: return StartLoop(EventStyle::UpdateEvent, d);
      case Kind::OpenFeedback: return StartLoop(EventStyle::FeedbackEvent, d);
      case Kind::Open: return event_ ? StartArgLoop(d) : StartLoop(std::nullopt, d);
      case Kind::Close: return EndPass(d);
      case Kind::Separator: return Separate(d);
      case Kind::AlgName: PutAlgName(pen); break;
      case Kind::ViewName: pen.PutText(viewName_.value_or("")); break;
      case Kind::Imports: GenImports(pen); break;
      case Kind::Event: return PutEventName(pen, d);
      case Kind::EventStyle: pen.PutName(StyleName(CurrentEvent().style)); break;
      case Kind::ArgStr: GenArgs(pen, CurrentArgs()); break;
      case Kind::NonNullArgStr: GenNonNullArgs(pen, CurrentArgs()); break;
      case Kind::SemiArgStr: GenFramedArgs(pen, CurrentArgs(), "; ", ""); break;
      case Kind::ArgStrSemi: GenFramedArgs(pen, CurrentArgs(), "", "; "); break;
      case Kind::ArgTypes: GenEach(pen, CurrentArgs(), "", &Expander::TypeOf, ", "); break;
      case Kind::CommaArgTypes: GenEach(pen, CurrentArgs(), ", ", &Expander::TypeOf, ", "); break;
      case Kind::SpacedArgTypes: GenEach(pen, CurrentArgs(), "", &Expander::TypeOf, " "); break;
      case Kind::ArgNames: GenEach(pen, CurrentArgs(), "", &Expander::NameOf, ", "); break;
      case Kind::CommaArgNames: GenEach(pen, CurrentArgs(), ", ", &Expander::NameOf, ", "); break;
      case Kind::ArgName: return PutArgName(pen, d);
      case Kind::ArgType: return PutArgType(pen, d);
      case Kind::ArgFmt: pen.PutWord(file_.GroupOf(CurrentArg()).printProc); break;
      case Kind::EventPrio: pen.PutChar(CurrentEvent().priority); break;
      case Kind::AlgData: pen.PutText(file_.algData ? file_.algData->text : ""); break;
      case Kind::ArgMode: pen.PutMode(file_.GroupOf(CurrentArg()).mode); break;
    }
    return &d + 1;
  }

  [[gnu::always_inline]] const Step* PutEventName(Output::Pen& pen, const Step& d) {
    PutFileName(pen, CurrentEvent().name);
    return &d + 1;
  }

  [[gnu::always_inline]] const Step* PutArgName(Output::Pen& pen, const Step& d) {
    PutFileName(pen, CurrentArg().name);
    return &d + 1;
  }

  [[gnu::always_inline]] const Step* PutArgType(Output::Pen& pen, const Step& d) {
    PutFileName(pen, TypeOf(CurrentArg()));
    return &d + 1;
  }

  // A name of the event file's records: read ahead of when the reader took
  // it from the file's bytes, as it nearly always did.
  [[gnu::always_inline]] void PutFileName(Output::Pen& pen, std::string_view name) {
    if (name.size() <= EventFile::kReadAhead && file_.CanRead(name.data(), EventFile::kReadAhead)) {
      return pen.PutReadAhead(name);
    }
    pen.PutName(name);
  }

  // The algorithm name may hold anything, but seldom a line feed: without
  // one it takes the short way, found out once.
  [[gnu::always_inline]] void PutAlgName(Output::Pen& pen) {
    if (algNameOneLine_) return pen.PutWord(algName_);
    pen.PutText(algName_);
  }

  // These are inlined into the walk, like Execute, so that its pen stays a
  // local.
  [[gnu::always_inline]] void GenImports(Output::Pen& pen) {
    for (const EventFile::Import& import : file_.imports) {
      pen.PutChar('$');
      pen.PutWord(import.name);
      pen.PutChar('\n');
    }
    pen.PutChar('!');
  }

  // " lo, hi: INTEGER; READONLY tag: TEXT": one mode and one type per group.
  [[gnu::always_inline]] void GenArgs(Output::Pen& pen, std::span<const EventArg> args) {
    pen.PutName(" ");
    for (std::size_t i = 0; i < args.size();) {
      const EventArg& first = args[i];
      const EventFile::ArgGroup& group = file_.GroupOf(first);
      pen.PutMode(group.mode);
      PutFileName(pen, first.name);
      for (++i; i < args.size() && SameGroup(first, args[i]); ++i) {
        pen.PutName(", ");
        PutFileName(pen, args[i].name);
      }
      pen.PutName(": ");
      PutFileName(pen, group.type);
      if (i < args.size()) pen.PutName("; ");
    }
  }

  [[gnu::always_inline]] void GenNonNullArgs(Output::Pen& pen, std::span<const EventArg> args) {
    if (args.empty()) return pen.PutName("dummy : INTEGER");
    GenArgs(pen, args);
  }

  // The argument string between before and after; nothing without arguments.
  [[gnu::always_inline]] void GenFramedArgs(Output::Pen& pen, std::span<const EventArg> args,
                                            std::string_view before, std::string_view after) {
    if (args.empty()) return;
    pen.PutName(before);
    GenArgs(pen, args);
    pen.PutName(after);
  }

  std::string_view TypeOf(const EventArg& a) const { return file_.GroupOf(a).type; }
  std::string_view NameOf(const EventArg& a) const { return a.name; }

  // One text per argument, joined by separator; nothing without arguments.
  [[gnu::always_inline]] void GenEach(Output::Pen& pen, std::span<const EventArg> args,
                                      std::string_view before,
                                      std::string_view (Expander::*text)(const EventArg&) const,
                                      std::string_view separator) {
    if (args.empty()) return;
    pen.PutName(before);
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i > 0) pen.PutName(separator);
      PutFileName(pen, (this->*text)(args[i]));
    }
  }

  const EventFile& file_;
  std::string_view algName_;
  bool algNameOneLine_ = algName_.find('\n') == std::string_view::npos;
  std::optional<std::string_view> viewName_;
  std::string_view t_;  // kSlack characters past its end are readable
  std::span<const Step> steps_;
  Output out_;
  LineOrigins* origins_;
  LineEvents* events_;                  // kept only along with origins_
  std::vector<std::size_t> lineFeeds_;  // where the template's lines end, when origins_ is wanted

  // The step whose directive is being carried out; none before the first.
  const Step* at_ = nullptr;
  // While line ends are reported: a "#" of the run being written that begins
  // no directive, once the run has reached it.
  std::optional<std::size_t> textHash_;
  Filter filter_;
  std::size_t pass_ = 0;  // of the event loop, from 0
  // The events of each style, once a loop over that style has started.
  std::optional<std::vector<std::uint32_t>> ofStyle_[kStyles];
  // The step that starts a pass of the event loop, just after its opener.
  const Step* eventBody_ = nullptr;
  const Event* event_ = nullptr;  // present exactly while an event loop is open
  bool argLoopOpen_ = false;
  const Step* argBody_ = nullptr;  // likewise
  const EventArg* arg_ = nullptr;  // outside an argument loop: none, or a last argument
  const EventArg* argEnd_ = nullptr;
};

// The template with room to read past any run's end (see Output::Pen::PutRun).
// What is read of the slack lands in the buffer past the end of what it
// holds, to be overwritten before it is written out; the slack is set all
// the same, so that no byte of the copy is indeterminate. The rest is not
// cleared first, since the template covers it.
std::unique_ptr<char[]> PaddedCopy(std::string_view t) {
  auto copy = std::make_unique_for_overwrite<char[]>(t.size() + kSlack);
  std::fill(std::copy(t.begin(), t.end(), copy.get()), copy.get() + t.size() + kSlack, '\0');
  return copy;
}

Result Expand(const EventFile& file, std::string_view algName,
              std::optional<std::string_view> viewName, std::string_view t,
              std::span<const Step> steps, Writer& out, Fault* fault, LineOrigins* origins,
              LineEvents* events) {
  Expander expander(file, algName, viewName, t, steps, out, origins, events);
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

Result ExpandText(const EventFile& file, std::string_view algName,
                  std::optional<std::string_view> viewName, std::string_view templateText,
                  Writer& out, Fault* fault, LineOrigins* origins, LineEvents* events) {
  std::unique_ptr<char[]> copy = PaddedCopy(templateText);
  std::string_view t(copy.get(), templateText.size());
  // Reported line ends need a look at every run.
  std::vector<Step> steps = Cut(t, !origins);
  return Expand(file, algName, viewName, t, steps, out, fault, origins, events);
}

}  // namespace

Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, std::string_view templateText,
                Writer& out, Fault* fault, LineOrigins* origins) {
  return ExpandText(file, algName, viewName, templateText, out, fault, origins, nullptr);
}

Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, std::string_view templateText,
                Writer& out, Fault* fault, LineOrigins& origins, LineEvents& events) {
  return ExpandText(file, algName, viewName, templateText, out, fault, &origins, &events);
}

Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, const CutTemplate& cut, Writer& out,
                Fault* fault, LineOrigins* origins) {
  if (origins || cut.steps().empty()) {
    return Generate(file, algName, viewName, cut.text(), out, fault, origins);
  }
  return Expand(file, algName, viewName, cut.text(), cut.steps(), out, fault, origins, nullptr);
}

}  // namespace tessel::Template
