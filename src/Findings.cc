/*
 * Collects warnings with their related places and fixes, and gives them lines and columns in one
 * late step. Warn, AddRelated and AddFix store the messages with blank ranges, and put an anchor
 * in anchors_ that says which range to fill from which place. Placed sorts the anchors by
 * position, walks the text once with a Cursor, writes the ranges through RangeOf and sorts the
 * warnings by line. The text behind the places must still be alive then, and Placed moves the
 * diagnostics out, so it comes last.
 */
#include "Findings.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tessel {

std::size_t Findings::Warn(Code code, Place place, std::string message) {
  // The index in diagnostics_ serves as the warning's number, which holds because nothing there is
  // reordered until Placed.
  std::size_t number = diagnostics_.size();
  diagnostics_.push_back({"", {}, Severity::Warning, code, std::move(message), {}, {}});
  anchors_.push_back({number, Slot::Own, 0, place});
  return number;
}

void Findings::AddRelated(std::size_t warning, Place place, std::string message) {
  std::vector<RelatedPlace>& related = diagnostics_[warning].related;
  // The size before the push is the index that the new entry is about to get, so the anchor has to
  // be made first.
  anchors_.push_back({warning, Slot::Related, related.size(), place});
  related.push_back({"", {}, std::move(message)});
}

void Findings::AddFix(std::size_t warning, std::string title, Place place, std::string text) {
  std::vector<Fix>& fixes = diagnostics_[warning].fixes;
  anchors_.push_back({warning, Slot::Fix, fixes.size(), place});
  fixes.push_back({std::move(title), {{{}, std::move(text)}}});
}

Range& Findings::RangeOf(const Anchor& anchor) {
  Diagnostic& d = diagnostics_[anchor.warning];
  switch (anchor.slot) {
    case Slot::Own: return d.range;
    case Slot::Related: return d.related[anchor.number].range;
    case Slot::Fix: return d.fixes[anchor.number].edits[0].range;
  }
  return d.range;
}

namespace {

Range WholeLine(std::int64_t line) {
  return {{line, 0}, {line, 0}};
}

bool Within(std::string_view text, std::string_view part) {
  // std::less_equal orders pointers into unrelated buffers too, which the plain operator does not
  // promise.
  std::less_equal<const char*> notAfter;
  return notAfter(text.data(), part.data()) &&
         notAfter(part.data() + part.size(), text.data() + text.size());
}

// Moves through a text in one direction, keeping the line and where it starts.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  Position At(std::size_t offset) {
    for (; at_ < offset; ++at_) {
      if (text_[at_] == '\n') {
        ++line_;
        lineStart_ = at_ + 1;
      }
    }
    return {line_, static_cast<std::int64_t>(offset - lineStart_) + 1};
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0, lineStart_ = 0;
  std::int64_t line_ = 1;
};

}  // namespace

std::vector<Diagnostic> Findings::Placed(std::string_view text) && {
  std::vector<const Anchor*> inText;
  for (const Anchor& anchor : anchors_) {
    if (anchor.place.line > 0 && Within(text, anchor.place.text)) {
      inText.push_back(&anchor);
    } else {
      RangeOf(anchor) = WholeLine(anchor.place.line);
    }
  }
  auto offset = [&](const char* at) { return static_cast<std::size_t>(at - text.data()); };
  std::stable_sort(inText.begin(), inText.end(), [&](const Anchor* a, const Anchor* b) {
    return offset(a->place.text.data()) < offset(b->place.text.data());
  });
  Cursor cursor(text);
  for (const Anchor* anchor : inText) {
    std::size_t start = offset(anchor->place.text.data());
    Position from = cursor.At(start);
    // A token ends on its line.
    Position to{from.line, from.column + static_cast<std::int64_t>(anchor->place.text.size())};
    // A message keeps the line it names, where its token stands on another;
    // an edit goes where its text is.
    bool elsewhere = from.line != anchor->place.line && anchor->slot != Slot::Fix;
    RangeOf(*anchor) = elsewhere ? WholeLine(anchor->place.line) : Range{from, to};
  }
  // A fix whose text is no part of the file cannot be made.
  for (Diagnostic& d : diagnostics_) {
    // Column 0 comes from WholeLine, as the Cursor's columns start at 1.
    std::erase_if(d.fixes, [](const Fix& fix) { return fix.edits[0].range.start.column == 0; });
  }
  // This sort must wait until the ranges are written, because anchors find their warnings by
  // index. Being stable, it keeps the warnings of one line in the order they were made.
  std::stable_sort(diagnostics_.begin(), diagnostics_.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     return a.range.start.line < b.range.start.line;
                   });
  return std::move(diagnostics_);
}

}  // namespace tessel
