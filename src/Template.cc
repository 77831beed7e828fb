#include "Template.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Directives.h"
#include "EventFile.h"
#include "TemplateCut.h"
#include "TemplateOutput.h"
#include "TemplatePlaces.h"

namespace tessel::Template {
namespace {

class Expander final : LineEnds {
 public:
  // Steps point into t, which has kSlack characters to spare.
  Expander(const EventFile& file, std::string_view algName,
           std::optional<std::string_view> viewName, std::string_view t,
           std::span<const Step> steps, Writer& out, LineOrigins* origins, LineEvents* events)
      : in_{file, algName, viewName},
        file_(file),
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
  Fault Locate(const Stop& stop) const { return Located(stop, t_, At()); }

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

  std::size_t LineOf(std::size_t at) const { return Template::LineOf(t_, at); }

  [[noreturn]] void NestedTooDeep() const {
    if (argLoopOpen_) BadTemplate(InArgumentLoop(at_->kind, LineOf(AtOf(argBody_[-1]))));
    BadTemplate(InEventLoop(at_->kind, LineOf(AtOf(eventBody_[-1]))));
  }

  // The event of a pass of the event loop, if it has that many passes.
  const Event* EventOfPass(std::size_t pass) {
    if (!filter_) return pass < file_.events.size() ? &file_.events[pass] : nullptr;
    std::span<const std::uint32_t> picked = ofStyle_.Of(*filter_);
    return pass < picked.size() ? &file_.events[picked[pass]] : nullptr;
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
      BadTemplate(NoLoopOpen());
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

  // A placeholder where what it needs is there; returns the step to take next.
  template <Kind kind>
  [[gnu::always_inline]] const Step* Placed(Output::Pen& pen, const Step& d) {
    if (NeedsOf(kind) == Needs::Event && !event_) BadTemplate(Outside(kind));
    if (NeedsOf(kind) == Needs::Argument && !arg_) BadTemplate(Outside(kind));
    Place<kind, Room::Checked>(pen, in_, event_, arg_);
    return &d + 1;
  }

  // Inlined into the walk, where it is the most frequent step. Returns the
  // step to take next.
  [[gnu::always_inline]] const Step* Execute(const Step& d, Output::Pen& pen) {
    at_ = &d;
    // The commonest directives are tested for first: a test of one kind is
    // guessed right more often than the switch's single jump for all kinds,
    // which repeats them so as to stay exhaustive.
    if (d.kind == Kind::Event) return Placed<Kind::Event>(pen, d);
    if (d.kind == Kind::Close) return EndPass(d);
    if (d.kind == Kind::ArgName) return Placed<Kind::ArgName>(pen, d);
    if (d.kind == Kind::ArgType) return Placed<Kind::ArgType>(pen, d);
    switch (d.kind) {
      case Kind::OpenOutput: return StartLoop(FilterOf(Kind::OpenOutput), d);
      case Kind::OpenUpdate: return StartLoop(FilterOf(Kind::OpenUpdate), d);
      case Kind::OpenFeedback: return StartLoop(FilterOf(Kind::OpenFeedback), d);
      case Kind::Open: return event_ ? StartArgLoop(d) : StartLoop(FilterOf(Kind::Open), d);
      case Kind::Close: return EndPass(d);
      case Kind::Separator: return Separate(d);
      case Kind::AlgName: return Placed<Kind::AlgName>(pen, d);
      case Kind::ViewName: return Placed<Kind::ViewName>(pen, d);
      case Kind::Imports: return Placed<Kind::Imports>(pen, d);
      case Kind::Event: return Placed<Kind::Event>(pen, d);
      case Kind::EventStyle: return Placed<Kind::EventStyle>(pen, d);
      case Kind::ArgStr: return Placed<Kind::ArgStr>(pen, d);
      case Kind::NonNullArgStr: return Placed<Kind::NonNullArgStr>(pen, d);
      case Kind::SemiArgStr: return Placed<Kind::SemiArgStr>(pen, d);
      case Kind::ArgStrSemi: return Placed<Kind::ArgStrSemi>(pen, d);
      case Kind::ArgTypes: return Placed<Kind::ArgTypes>(pen, d);
      case Kind::CommaArgTypes: return Placed<Kind::CommaArgTypes>(pen, d);
      case Kind::SpacedArgTypes: return Placed<Kind::SpacedArgTypes>(pen, d);
      case Kind::ArgNames: return Placed<Kind::ArgNames>(pen, d);
      case Kind::CommaArgNames: return Placed<Kind::CommaArgNames>(pen, d);
      case Kind::ArgName: return Placed<Kind::ArgName>(pen, d);
      case Kind::ArgType: return Placed<Kind::ArgType>(pen, d);
      case Kind::ArgFmt: return Placed<Kind::ArgFmt>(pen, d);
      case Kind::EventPrio: return Placed<Kind::EventPrio>(pen, d);
      case Kind::AlgData: return Placed<Kind::AlgData>(pen, d);
      case Kind::ArgMode: return Placed<Kind::ArgMode>(pen, d);
    }
    return &d + 1;
  }

  Inputs in_;
  const EventFile& file_;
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
  EventsByStyle ofStyle_{file_.events};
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
