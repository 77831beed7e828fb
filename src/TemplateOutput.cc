#include "TemplateOutput.h"

#include <algorithm>
#include <functional>

#include "FileLayer.h"

namespace tessel::Template {
namespace {

// 1025 as "1,025", as messages write counts.
std::string ThousandsOf(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

bool NotInNames(char c) {
  return c == '\n' || c == '!' || c == '$' || c == '\r' || c == ' ';
}

}  // namespace

std::size_t LineOf(std::string_view t, std::size_t at) {
  return static_cast<std::size_t>(std::count(t.begin(), t.begin() + at, '\n')) + 1;
}

Fault Located(const Stop& stop, std::string_view t, std::size_t directive) {
  bool inTemplate =
      std::less_equal<>()(t.data(), stop.at) && std::less<>()(stop.at, t.data() + t.size());
  std::size_t at = inTemplate ? static_cast<std::size_t>(stop.at - t.data()) : directive;
  if (stop.result == Result::ImportNameTooLong) {
    return {LineOf(t, at), ThousandsOf(kMaxImportName + 1) + " characters, the limit is " +
                               ThousandsOf(kMaxImportName)};
  }
  return {LineOf(t, at), stop.reason};
}

void ImportSet::AddPending() {
  if (2 * (ends_.size() + 1) > slots_.size()) Grow();
  std::size_t* slot = SlotOf(Pending());
  if (*slot != 0) {
    text_.resize(NamesEnd());
    return;
  }
  ends_.push_back(text_.size());
  *slot = ends_.size();
}

// The slot that holds the number (from 1) of the name equal to name, or
// the empty one (0) where it would go. The table is at most half full and
// its size a power of two, so the search ends at an empty slot.
std::size_t* ImportSet::SlotOf(std::string_view name) {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = std::hash<std::string_view>()(name) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0 || (*this)[slots_[i] - 1] == name) return &slots_[i];
  }
}

void ImportSet::Grow() {
  std::size_t size = std::max(kFirstSlots, 2 * slots_.size());
  slots_.assign(size, 0);
  ends_.reserve(size / 2);  // all the names the table takes before it grows again
  for (std::size_t i = 0; i < ends_.size(); ++i) *SlotOf((*this)[i]) = i + 1;
}

Output::Output(Writer& out, LineEnds* lineEnds)
    : out_(out),
      lineEnds_(lineEnds),
      buffer_(std::make_unique_for_overwrite<char[]>(kMaxWrite + kSlack)),
      cursor_(buffer_.get()) {
  SetCollecting(false);
}

void Output::PutText(std::string_view text) {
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

void Output::Finish() {
  if (collecting_) Append(imports_.Pending());
  Flush();
}

// Writes out what the buffer holds. A collection starts with a flush, so the
// buffer stays empty while names are collected: when a name grows too long,
// nothing is left to write.
void Output::Flush() {
  if (cursor_ == buffer_.get()) return;
  startsLine_ = cursor_[-1] == '\n';
  IoStatus status = out_.Write(std::string_view(buffer_.get(), Count()));
  cursor_ = buffer_.get();
  if (status == IoStatus::Interrupted) throw Stop{Result::WriteInterrupted};
  if (status != IoStatus::Ok) throw Stop{Result::WriteFailed};
}

// Whether the last character copied was a line feed: the buffer's last, or
// when it is empty, the last of what was written out (none at first).
bool Output::AtLineStart() const {
  return cursor_ == buffer_.get() ? startsLine_ : cursor_[-1] == '\n';
}

// Generated text into the buffer, in copying mode.
void Output::Append(std::string_view run) {
  if (lineEnds_) ReportLineEnds(run);
  while (!run.empty()) {
    if (Count() == kMaxWrite) Flush();
    std::size_t n = std::min(kMaxWrite - Count(), run.size());
    std::memcpy(cursor_, run.data(), n);
    cursor_ += n;
    run.remove_prefix(n);
  }
}

void Output::ReportLineEnds(std::string_view run) {
  for (std::size_t i = run.find('\n'); i != std::string_view::npos; i = run.find('\n', i + 1)) {
    lineEnds_->Ended(run.data() + i);
  }
}

// The first "$" of text that would start a collection.
std::size_t Output::CollectionStart(std::string_view text) const {
  for (std::size_t d = text.find('$'); d != std::string_view::npos; d = text.find('$', d + 1)) {
    if (d == 0 ? AtLineStart() : text[d - 1] == '\n') return d;
  }
  return std::string_view::npos;
}

void Output::StartCollecting() {
  Flush();
  SetCollecting(true);
}

// While names are collected the buffer stays empty, so no room sends every
// run and name the long way.
void Output::SetCollecting(bool collecting) {
  collecting_ = collecting;
  end_ = buffer_.get() + (collecting ? 0 : kMaxWrite);
}

// Takes the characters of text up to and including the first one that ends
// or leaves out of a name; returns how many it took.
std::size_t Output::Collect(std::string_view text) {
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

// Names join a statement while the column before their ", " plus their
// length is at most 64, so a line can reach 66 characters before its ";".
// The statements go straight into the buffer: with no "$" in them, as
// names drop it, they cannot start a collection.
void Output::EmitImports() {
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

}  // namespace tessel::Template
