// Cuts a template into the steps of its expansion, and holds a template as the
// expander takes it: a text, with its steps when the build stored them.
// Everything here can run while the program is compiled, so that the build
// stores the built-in templates cut, and an expansion of one starts at once
// (see cmake/EmbedTemplates.cmake); any other template is cut by the same code
// when it is expanded.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Directives.h"

namespace tessel::Template {

// What the expander's fast copies may read past the end of a run of template
// text: a template that it expands from steps has that much to spare after
// the text.
inline constexpr std::size_t kSlack = 32;

// One step of the expansion: a run of text, possibly empty, then the directive
// that ends it, or the end of the template. A "#" that begins no directive is
// text of the run. The steps of a template follow one another without gaps, so
// a pass of a loop is a walk from the step after its opener.
struct Step {
  const char* run;  // in the template; the directive's "#" follows it
  std::size_t length;
  // An opener or "#|": the step just after the "#}" that ends its loop, or
  // the empty last step when the template ends first.
  std::size_t skipTo = 0;
  Kind kind = Kind::AlgName;  // of the directive
  bool ends = false;          // no directive follows: the expansion ends here
  bool fast = false;          // the run may be copied kSlack characters at a time

  bool operator==(const Step&) const = default;
};

namespace cut {

struct Found {
  Kind kind;
  std::size_t end;  // just after the marker, or after the line of a line directive
};

// A placeholder's marker begins "#(" and ends at its only ")"; no line
// directive's begins "#(". So the character after a "#" tells which of the
// two a directive there can be, and the text up to the first ")" is the one
// placeholder marker that can match.
constexpr bool PlaceholdersEndAtTheirOnlyParenthesis() {
  for (const Directive& d : kDirectives) {
    bool placeholderShaped =
        d.marker.starts_with("#(") && d.marker.find(')') == d.marker.size() - 1;
    if (d.atLineStart == placeholderShaped) return false;
  }
  return true;
}
static_assert(PlaceholdersEndAtTheirOnlyParenthesis());

constexpr std::size_t LongestPlaceholder() {
  std::size_t longest = 0;
  for (const Directive& d : kDirectives) {
    if (!d.atLineStart) longest = std::max(longest, d.marker.size());
  }
  return longest;
}
inline constexpr std::size_t kLongestPlaceholder = LongestPlaceholder();

// The placeholders by the length of their markers, so that a text is
// compared only with the markers as long as it is.
struct SameLength {
  Kind kinds[8];
  std::size_t count = 0;
};

inline constexpr auto kPlaceholdersByLength = [] {
  std::array<SameLength, kLongestPlaceholder + 1> byLength{};
  for (const Directive& d : kDirectives) {
    if (d.atLineStart) continue;
    SameLength& same = byLength[d.marker.size()];
    same.kinds[same.count++] = d.kind;  // out of bounds, and so no constant, if too many
  }
  return byLength;
}();

// The placeholder whose marker begins text, if any.
constexpr std::optional<Kind> PlaceholderAt(std::string_view text) {
  std::size_t close = text.substr(0, kLongestPlaceholder).find(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view marker = text.substr(0, close + 1);
  const SameLength& same = kPlaceholdersByLength[marker.size()];
  for (std::size_t i = 0; i < same.count; ++i) {
    if (MarkerOf(same.kinds[i]) == marker) return same.kinds[i];
  }
  return std::nullopt;
}

// The line directive whose marker begins text, if any: the first in the
// table's order, so that a filtered opener wins over a plain "#{".
constexpr std::optional<Kind> LineDirectiveAt(std::string_view text) {
  for (const Directive& d : kDirectives) {
    if (d.atLineStart && text.starts_with(d.marker)) return d.kind;
  }
  return std::nullopt;
}

// The directive at the "#" at p, if any.
constexpr std::optional<Found> Classify(std::string_view t, std::size_t p) {
  std::string_view text = t.substr(p);
  if (text.starts_with("#(")) {
    std::optional<Kind> kind = PlaceholderAt(text);
    if (!kind) return std::nullopt;
    return Found{*kind, p + MarkerOf(*kind).size()};
  }
  if (p > 0 && t[p - 1] != '\n') return std::nullopt;
  std::optional<Kind> kind = LineDirectiveAt(text);
  if (!kind) return std::nullopt;
  std::size_t lineFeed = t.find('\n', p + MarkerOf(*kind).size());
  return Found{*kind, lineFeed == std::string_view::npos ? t.size() : lineFeed + 1};
}

// Cuts the template into steps, each "#" classified once and each loop
// matched with its end, as a forward scan from the opener (or from a "#|")
// would find it: openers and "#}" count, nothing else does. Classifying
// faults nothing, so what expansion never reaches stays harmless. A run is
// fast when fastRuns allows it and it cannot start a collection of import
// names: it does not start with a "$", and no "$" follows a line feed in it.
class Steps {
 public:
  constexpr Steps(std::string_view t, bool fastRuns) : t_(t), fastRuns_(fastRuns) {
    // A step for each directive and two more, in one allocation: every
    // directive begins with a "#".
    list_.reserve(HashesIn(t) + 2);
    std::size_t start = 0;  // of the run being gathered
    for (std::size_t p = t.find('#'); p != std::string_view::npos;) {
      std::optional<Found> d = Classify(t, p);
      if (d) {
        Add(start, p).kind = d->kind;
        Match(d->kind);
        start = d->end;
      }
      p = t.find('#', d ? d->end : p + 1);
    }
    Add(start, t.size()).ends = true;
    Add(t.size(), t.size()).ends = true;
    for (std::size_t i : waiting_) list_[i].skipTo = list_.size() - 1;
  }

  constexpr std::vector<Step> Take() && { return std::move(list_); }

 private:
  // Found one by one, since they are few: a count of every character costs more.
  static constexpr std::size_t HashesIn(std::string_view t) {
    std::size_t n = 0;
    for (std::size_t p = t.find('#'); p != std::string_view::npos; p = t.find('#', p + 1)) ++n;
    return n;
  }

  constexpr Step& Add(std::size_t start, std::size_t at) {
    Step& step = list_.emplace_back(Step{t_.data() + start, at - start});
    step.fast = fastRuns_ && !MayStartCollection(start, at);
    return step;
  }

  // Whether a "$" of the run from start to end starts it or follows a line
  // feed. The runs come in order, so one search for each "$" of the template
  // serves them all.
  constexpr bool MayStartCollection(std::size_t start, std::size_t end) {
    for (; dollar_ < end; dollar_ = t_.find('$', dollar_ + 1)) {
      if (dollar_ >= start && (dollar_ == start || t_[dollar_ - 1] == '\n')) return true;
    }
    return false;
  }

  // The steps that skip to a "#}" not yet met, innermost last: the openers of
  // the loops open in the text, each followed by the "#|"s met inside it, and
  // before them any "#|"s met with no loop open.
  constexpr void Match(Kind kind) {
    std::size_t index = list_.size() - 1;
    if (IsOpener(kind) || kind == Kind::Separator) {
      waiting_.push_back(index);
    } else if (kind == Kind::Close) {
      // The innermost loop ends, with the "#|"s in it; with no loop open, so
      // do the "#|"s before.
      while (!waiting_.empty()) {
        std::size_t i = waiting_.back();
        waiting_.pop_back();
        list_[i].skipTo = index + 1;
        if (IsOpener(list_[i].kind)) break;
      }
    }
  }

  std::string_view t_;
  bool fastRuns_;
  std::size_t dollar_ = t_.find('$');  // the search's place: no "$" before it lies in a later run
  std::vector<Step> list_;
  std::vector<std::size_t> waiting_;
};

}  // namespace cut

// The steps of template text t. Runs are fast where fastRuns allows; the
// fast copies need kSlack readable characters past the end of t.
constexpr std::vector<Step> Cut(std::string_view t, bool fastRuns) {
  return cut::Steps(t, fastRuns).Take();
}

// The text that a stored array holds: all of it but the kSlack characters
// that follow the text.
template <std::size_t size>
requires(size >= kSlack) constexpr std::string_view StoredText(const char (&stored)[size]) {
  return {stored, size - kSlack};
}

namespace cut {

// How many steps t has: the size of its steps cut ahead of time.
consteval std::size_t StepCount(std::string_view t) {
  return Cut(t, true).size();
}

// The steps of t cut while the program is compiled, with fast runs, for an
// expansion that keeps no origins; count is StepCount(t).
template <std::size_t count>
consteval std::array<Step, count> CutAhead(std::string_view t) {
  std::vector<Step> steps = Cut(t, true);
  std::array<Step, count> stored{};
  std::copy(steps.begin(), steps.end(), stored.begin());
  return stored;
}

// The steps of the text in stored. The array's size is part of its type, so
// no cut of a text lacks the slack after it.
template <const auto& stored>
inline constexpr auto kStoredCut = CutAhead<StepCount(StoredText(stored))>(StoredText(stored));

}  // namespace cut

// The steps that the build cut a stored template into, for an expansion that
// keeps no origins; none by default. Only a stored array makes them, so
// steps come with kSlack readable characters past the end of their text.
class StoredSteps {
 public:
  constexpr StoredSteps() = default;

  // The steps of the text that stored holds: a char array of static storage,
  // the text followed by kSlack characters, as StoredText reads it.
  template <const auto& stored>
  static consteval StoredSteps Of() {
    return StoredSteps(cut::kStoredCut<stored>);
  }

  constexpr std::span<const Step> span() const { return steps_; }

 private:
  constexpr explicit StoredSteps(std::span<const Step> steps) : steps_(steps) {}

  std::span<const Step> steps_;
};

// A template for the expander: its text and, when the build cut it, its
// steps. A template with steps has kSlack readable characters past the end
// of its text, and its steps point into that text.
class CutTemplate {
 public:
  // A text that the expander cuts when it expands it.
  constexpr explicit CutTemplate(std::string_view text) : text_(text) {}

  // A text with the steps that the build stored for it. Steps of another
  // text are left out, and the expander cuts this one.
  constexpr CutTemplate(std::string_view text, StoredSteps stored)
      : text_(text), steps_(CutFrom(stored.span(), text) ? stored.span() : Span()) {}

  constexpr std::string_view text() const { return text_; }
  constexpr std::span<const Step> steps() const { return steps_; }

 private:
  using Span = std::span<const Step>;

  // Whether steps were cut from t: a cut starts at its first character and
  // ends with an empty step at its end.
  static constexpr bool CutFrom(Span steps, std::string_view t) {
    return !steps.empty() && steps.front().run == t.data() &&
           steps.back().run == t.data() + t.size();
  }

  std::string_view text_;
  Span steps_;
};

}  // namespace tessel::Template
