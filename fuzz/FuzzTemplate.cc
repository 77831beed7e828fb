// Template::Generate over arbitrary templates and event files. The input is an
// event file, a NUL, then the template; without a NUL the whole input is the
// template, expanded over a fixed event file that has every kind of event and
// argument. Event files that do not parse are skipped. Besides its own
// invariants, every expansion must be that of the reference expander, the
// one that reads the template in place (ReferenceExpander.cc).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "FuzzSupport.h"
#include "ReferenceExpander.h"
#include "Template.h"
#include "TemplateCheck.h"

namespace tessel::fuzz {
namespace {

constexpr std::string_view kDefaultEventFile =
    "IMPORT Rect, Fmt;\n"
    "ALGDATA\n"
    "  n: INTEGER;\n"
    "\n"
    "OUTPUT [5] Swap (i, j: CARDINAL; READONLY r: Rect.T [Rect.ToText]);\n"
    "OUTPUT Start;\n"
    "UPDATE Mark (a: INTEGER; b: INTEGER; label: TEXT [ ]);\n"
    "FEEDBACK [0] Pick (x: REAL);\n";

constexpr std::string_view kViewName = "FuzzView";

const char* NameOf(Template::Result result) {
  switch (result) {
    case Template::Result::Done: return "Done";
    case Template::Result::BadTemplate: return "BadTemplate";
    case Template::Result::ImportNameTooLong: return "ImportNameTooLong";
    case Template::Result::WriteFailed: return "WriteFailed";
    case Template::Result::WriteInterrupted: return "WriteInterrupted";
  }
  return "an unknown result";
}

struct Run {
  Template::Result result;
  std::vector<std::string> pieces;
};

Run Expand(const EventFile& file, std::optional<std::string_view> viewName,
           std::string_view templateText, RecordingWriter&& out = RecordingWriter()) {
  Template::Result result = Template::Generate(file, "Fuzz", viewName, templateText, out);
  return {result, out.pieces()};
}

// A writer that never fails sees only the expansion's own endings.
void CheckCleanRun(const Run& run) {
  bool ownEnding = run.result == Template::Result::Done ||
                   run.result == Template::Result::BadTemplate ||
                   run.result == Template::Result::ImportNameTooLong;
  Require(ownEnding, "a writer that never fails gives Done, BadTemplate or ImportNameTooLong",
          [&] { return std::string(NameOf(run.result)); });
  RequirePiecesBounded(run.pieces);
}

// The view name is read only by its placeholder, so without one in the
// template the view name cannot change anything.
void CheckViewNameUnused(const Run& without, const Run& with) {
  Require(without.result == with.result,
          "without its placeholder the view name leaves the result alone", [&] {
            return std::string(NameOf(without.result)) + " without, " + NameOf(with.result) +
                   " with";
          });
  Require(without.pieces == with.pieces,
          "without its placeholder the view name leaves the output alone", [&] {
            return Excerpt(Joined(without.pieces)) + "\nversus\n" + Excerpt(Joined(with.pieces));
          });
}

// A write that fails ends the expansion at once with the failure, and the
// pieces up to it are those of the run that did not fail. The one exception is
// the flush after a template fault, which reports the template fault.
void CheckFailingWrite(const EventFile& file, std::string_view templateText, const Run& clean) {
  std::size_t writes = clean.pieces.size();
  if (writes == 0) return;
  std::uint64_t hash = HashOf(templateText);
  std::size_t failAt = hash % writes;
  bool interrupted = (hash >> 32) % 2 == 0;
  Run failed =
      Expand(file, std::nullopt, templateText,
             RecordingWriter(failAt, interrupted ? IoStatus::Interrupted : IoStatus::Failed));
  auto where = [&] { return "write " + std::to_string(failAt) + " of " + std::to_string(writes); };
  Require(failed.pieces.size() == failAt + 1, "nothing is written after a failed write",
          [&] { return where() + ", " + std::to_string(failed.pieces.size()) + " writes in all"; });
  for (std::size_t i = 0; i <= failAt; ++i) {
    Require(failed.pieces[i] == clean.pieces[i],
            "the pieces before a failed write are those of a clean run", where);
  }
  Template::Result failure =
      interrupted ? Template::Result::WriteInterrupted : Template::Result::WriteFailed;
  bool faultFlush = failAt + 1 == writes && clean.result == Template::Result::BadTemplate;
  Require(failed.result == failure || (faultFlush && failed.result == clean.result),
          "a failed write is reported as such",
          [&] { return where() + ": " + NameOf(failed.result); });
}

// Keeping the lines' origins changes nothing of the expansion; there is one
// origin per generated line, each a line of the template, and a fault's line
// is one too.
void CheckOrigins(const EventFile& file, std::string_view templateText, const Run& clean) {
  RecordingWriter out;
  Template::Fault fault;
  Template::LineOrigins origins;
  Template::Result result =
      Template::Generate(file, "Fuzz", std::nullopt, templateText, out, &fault, &origins);
  Require(result == clean.result && out.pieces() == clean.pieces,
          "keeping the origins of lines leaves the expansion alone",
          [&] { return std::string(NameOf(result)) + " versus " + NameOf(clean.result); });
  std::size_t lines =
      static_cast<std::size_t>(std::count(templateText.begin(), templateText.end(), '\n')) + 1;
  if (result != Template::Result::Done) {
    bool faulted =
        result == Template::Result::BadTemplate || result == Template::Result::ImportNameTooLong;
    Require(!faulted || (fault.line >= 1 && fault.line <= lines && !fault.reason.empty()),
            "a template fault names a line of the template and a reason",
            [&] { return std::to_string(fault.line) + ": " + fault.reason; });
    return;
  }
  std::string text = Joined(clean.pieces);
  Require(
      origins.size() == static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
      "one origin per generated line", [&] { return std::to_string(origins.size()); });
  for (std::size_t origin : origins) {
    Require(origin >= 1 && origin <= lines, "an origin is a line of the template",
            [&] { return std::to_string(origin) + " of " + std::to_string(lines); });
  }
}

// Everything an expansion shows: its result, its writes, and the fault and
// the lines' origins when asked for.
struct Outcome {
  Template::Result result;
  std::vector<std::string> pieces;
  Template::Fault fault;
  Template::LineOrigins origins;
};

using GenerateFunction = Template::Result (*)(const EventFile&, std::string_view,
                                              std::optional<std::string_view>, std::string_view,
                                              Writer&, Template::Fault*, Template::LineOrigins*);

Outcome OutcomeOf(GenerateFunction generate, const EventFile& file,
                  std::optional<std::string_view> viewName, std::string_view templateText,
                  bool located, RecordingWriter out) {
  Outcome outcome;
  outcome.result =
      generate(file, "Fuzz", viewName, templateText, out, located ? &outcome.fault : nullptr,
               located ? &outcome.origins : nullptr);
  outcome.pieces = out.pieces();
  return outcome;
}

// Where two lists of writes first differ, shown from a little before it.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string x = Joined(a);
  std::string y = Joined(b);
  std::size_t at = static_cast<std::size_t>(
      std::mismatch(x.begin(), x.begin() + std::min(x.size(), y.size()), y.begin()).first -
      x.begin());
  std::size_t from = at < 40 ? 0 : at - 40;
  return std::to_string(a.size()) + " writes versus " + std::to_string(b.size()) +
         ", texts differ at " + std::to_string(at) + ":\n" + Excerpt(x, from) + "\nversus\n" +
         Excerpt(y, from);
}

std::string OriginsText(const Template::LineOrigins& origins) {
  std::string text;
  for (std::size_t origin : origins) text += std::to_string(origin) + " ";
  return text;
}

// The expander and the reference agree on every observable: with and without
// a view name, with and without the fault and the origins, and with a write
// that fails.
void CheckSameAsReference(const EventFile& file, std::string_view templateText) {
  std::uint64_t hash = HashOf(templateText);
  struct Case {
    std::optional<std::string_view> viewName;
    bool located;
    std::optional<std::size_t> failAt;
  };
  const Case cases[] = {
      {std::nullopt, false, std::nullopt}, {kViewName, false, std::nullopt},
      {std::nullopt, true, std::nullopt},  {kViewName, true, std::nullopt},
      {std::nullopt, true, hash % 4},
  };
  for (const Case& c : cases) {
    IoStatus failure = (hash >> 32) % 2 == 0 ? IoStatus::Interrupted : IoStatus::Failed;
    Outcome mine = OutcomeOf(&Template::Generate, file, c.viewName, templateText, c.located,
                             RecordingWriter(c.failAt, failure));
    Outcome reference = OutcomeOf(&reference::Generate, file, c.viewName, templateText, c.located,
                                  RecordingWriter(c.failAt, failure));
    auto which = [&] {
      return std::string(c.viewName ? "with" : "without") + " a view name, " +
             (c.located ? "located" : "not located") +
             (c.failAt ? ", write " + std::to_string(*c.failAt) + " fails" : "") + ": ";
    };
    Require(mine.result == reference.result, "the expander ends as the reference does",
            [&] { return which() + NameOf(mine.result) + " versus " + NameOf(reference.result); });
    Require(mine.pieces == reference.pieces, "the expander writes what the reference writes",
            [&] { return which() + FirstDifference(mine.pieces, reference.pieces); });
    Require(mine.fault.line == reference.fault.line && mine.fault.reason == reference.fault.reason,
            "the expander locates a fault as the reference does", [&] {
              return which() + std::to_string(mine.fault.line) + ": " + mine.fault.reason +
                     "\nversus\n" + std::to_string(reference.fault.line) + ": " +
                     reference.fault.reason;
            });
    Require(mine.origins == reference.origins,
            "the expander gives the lines the reference's origins", [&] {
              return which() + OriginsText(mine.origins) + "\nversus\n" +
                     OriginsText(reference.origins);
            });
  }
}

}  // namespace
}  // namespace tessel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel;
  using namespace tessel::fuzz;
  std::string_view input = BytesOf(data, size);
  std::size_t nul = input.find('\0');
  std::string_view eventText =
      nul == std::string_view::npos ? kDefaultEventFile : input.substr(0, nul);
  std::string_view templateText = nul == std::string_view::npos ? input : input.substr(nul + 1);
  BytesReader reader(eventText, 64 * 1024);
  EventFile file;
  if (EventFile::Parse(reader, file)) return -1;  // keeps unparsable files out of the corpus

  Run without = Expand(file, std::nullopt, templateText);
  CheckCleanRun(without);
  Run with = Expand(file, kViewName, templateText);
  CheckCleanRun(with);
  if (templateText.find("#(_VIEWNAME_)") == std::string_view::npos) {
    CheckViewNameUnused(without, with);
  }
  CheckFailingWrite(file, templateText, without);
  CheckOrigins(file, templateText, without);
  CheckSameAsReference(file, templateText);
  Template::Check(templateText, false);  // must not fail, whatever the text
  return 0;
}
