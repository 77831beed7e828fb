/*
 * Models the writer as a small state machine over single characters. Put sends a character either
 * to Copy, which fills a buffer cut into pieces, or, once a "$" has stood at a line start, to
 * Collect, which gathers import names until "!" makes EmitImports write them. The chooser given to
 * the constructor settles the order of the names; OrderInText can supply it by finding the order
 * that a finished text already shows. NextChunk holds the wrapping rule for both directions, so
 * writing and matching cannot drift apart. Finish has to come last, or the tail of the output
 * stays out of the pieces.
 */
#include "ReferenceWriter.h"

#include <numeric>

#include "Template.h"

namespace tessel::fuzz {
namespace {

constexpr std::size_t kBufferSize = Template::kMaxWrite;
constexpr std::size_t kMaxName = Template::kMaxImportName;
constexpr std::size_t kWidth = 64;
constexpr std::string_view kStatement = "<*NOWARN*> IMPORT ";

// What one name adds to the statements, given the line so far (column 0 when
// no statement line is open); updates the column.
std::string NextChunk(const std::string& name, std::size_t& column) {
  std::string chunk;
  // The test leaves out the ", " that would come first: at column 56 a name of 8 characters still
  // joins (56 + 8 = 64) and the line grows to 66, while one of 9 starts a new statement.
  if (column > 0 && column + name.size() > kWidth) {
    chunk = ";\n";
    column = 0;
  }
  if (column > 0) {
    chunk += ", ";
    column += 2;
  } else {
    chunk += kStatement;
    column = kStatement.size();
  }
  column += name.size();
  return chunk + name;
}

// Depth first over the names that fit at each point; names are distinct, so
// two fit at once only when one is a prefix of the other.
bool Match(const std::vector<const std::string*>& names, std::vector<bool>& used,
           std::string_view text, std::size_t at, std::size_t column,
           std::vector<std::string>& order) {
  if (order.size() == names.size()) return text.substr(at, 1) == ";";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (used[i]) continue;
    std::size_t next = column;
    std::string chunk = NextChunk(*names[i], next);
    if (text.substr(at, chunk.size()) != chunk) continue;
    used[i] = true;
    order.push_back(*names[i]);
    // A fitting name can still be the wrong one. With A and AB against "AB, A;", A fits first, but
    // no chunk matches the "B" left over, so the choice is undone and AB is tried.
    if (Match(names, used, text, at + chunk.size(), next, order)) return true;
    order.pop_back();
    used[i] = false;
  }
  return false;
}

}  // namespace

std::string ImportStatements(const std::vector<std::string>& order) {
  std::string text;
  std::size_t column = 0;
  for (const std::string& name : order) text += NextChunk(name, column);
  if (!order.empty()) text += ";";
  return text;
}

std::optional<std::vector<std::string>> OrderInText(const std::set<std::string>& names,
                                                    std::string_view text, std::size_t offset) {
  std::vector<const std::string*> candidates;
  for (const std::string& name : names) candidates.push_back(&name);
  std::vector<bool> used(candidates.size(), false);
  std::vector<std::string> order;
  // An empty set gives an empty order, which differs from no order at all. For other sets offset
  // may not lie past the end of text, since substr throws there.
  if (names.empty() || Match(candidates, used, text, offset, 0, order)) return order;
  return std::nullopt;
}

bool ReferenceWriter::Put(char c) {
  if (collecting_) return Collect(c);
  if (atLineStart_ && c == '$') {
    Flush();
    collecting_ = true;
    names_.clear();
    return true;
  }
  Copy(c);
  return true;
}

void ReferenceWriter::Copy(char c) {
  if (buffer_.size() == kBufferSize) Flush();
  buffer_ += c;
  atLineStart_ = c == '\n';
}

bool ReferenceWriter::Collect(char c) {
  switch (c) {
    case '\n':
      // Only a line feed completes a name: "$Wr!" emits nothing, because EmitImports clears the
      // unfinished name.
      if (!name_.empty()) names_.insert(name_);
      name_.clear();
      return true;
    case '$':
    case '\r':
    case ' ': return true;
    case '!': EmitImports(); return true;
    default:
      // The limit itself is allowed; the character after it is refused.
      if (name_.size() == kMaxName) return false;
      name_ += c;
      return true;
  }
}

void ReferenceWriter::Finish() {
  if (collecting_) buffer_ += name_;
  Flush();
}

void ReferenceWriter::Flush() {
  if (!buffer_.empty()) pieces_.push_back(buffer_);
  buffer_.clear();
}

std::size_t ReferenceWriter::Written() const {
  return std::accumulate(pieces_.begin(), pieces_.end(), buffer_.size(),
                         [](std::size_t sum, const std::string& p) { return sum + p.size(); });
}

void ReferenceWriter::EmitImports() {
  collecting_ = false;
  name_.clear();
  std::set<std::string> names = std::move(names_);
  names_.clear();
  // Written is taken before the statements are copied, so it is the offset at which they begin.
  std::optional<std::vector<std::string>> order = chooseOrder_(names, Written());
  if (!order) {
    // Only the first failure is kept; the names then go out in sorted order so that the run can
    // continue.
    unorderableAt_ = unorderableAt_.value_or(Written());
    order.emplace(names.begin(), names.end());
  }
  for (char c : ImportStatements(*order)) Copy(c);
}

}  // namespace tessel::fuzz
