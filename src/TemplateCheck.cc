#include "TemplateCheck.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <optional>

#include "Directives.h"
#include "Modula3Tokens.h"
#include "TemplateCut.h"

namespace tessel::Template {
namespace {

using cut::LineDirectiveAt;
using cut::PlaceholderAt;
using m3::IsIdentifierChar;
using m3::IsLetter;

// Levenshtein distance kept in a single row: after round i, row[j] is the cost of turning the
// first i characters of a into the first j of b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since the next column needs it as its diagonal.
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The placeholder nearest to a misspelt one, letter case aside.
std::string_view Nearest(std::string_view shaped) {
  std::string upper = Upper(shaped);
  if (!upper.ends_with("_)")) upper += upper.ends_with('_') ? ")" : "_)";
  std::string_view best;
  std::size_t bestDistance = SIZE_MAX;
  for (const Directive& d : kDirectives) {
    if (d.atLineStart) continue;
    std::size_t distance = EditDistance(upper, d.marker);
    if (distance < bestDistance) {
      best = d.marker;
      bestDistance = distance;
    }
  }
  return best;
}

// How many slips of the keys a word may be from another line directive than
// the one it is read as, and still be taken for that one: "#{_OUPUT" is one
// from "#{_OUTPUT", "#{_UDPATE" two from "#{_UPDATE".
constexpr std::size_t kNearMiss = 2;

// The line directive that a word made of a marker and the letters glued to
// it most likely means, letter case aside: one within kNearMiss of it that is
// nearer than the marker read, or else the marker read.
std::string_view MeantDirective(std::string_view word, std::string_view read) {
  std::string upper = Upper(word);
  std::string_view best = read;
  std::size_t bestDistance = EditDistance(upper, read);
  for (const Directive& d : kDirectives) {
    if (!d.atLineStart) continue;
    std::size_t distance = EditDistance(upper, d.marker);
    if (distance <= kNearMiss && distance < bestDistance) {
      best = d.marker;
      bestDistance = distance;
    }
  }
  return best;
}

// Whether text, which the writer collects into a name, is shaped like an
// interface name once blanks, carriage returns and "$" are dropped; a
// placeholder counts as part of a name, since it usually writes one.
bool IsNameShaped(std::string_view text) {
  bool empty = true;
  for (std::size_t p = 0; p < text.size(); ++p) {
    char c = text[p];
    if (c == '$' || c == ' ' || c == '\r') continue;
    if (std::optional<Kind> kind = c == '#' ? PlaceholderAt(text.substr(p)) : std::nullopt) {
      p += MarkerOf(*kind).size() - 1;
    } else if (!(empty ? IsLetter(c) : IsIdentifierChar(c))) {
      return false;
    }
    empty = false;
  }
  return true;
}

// Whether a line without "$" that an open import list takes is template text
// rather than a name: what the writer collects of it before the list ends is
// no name, a reserved word, or dropped by a "!" that follows it.
bool TakenFromText(std::string_view line) {
  std::size_t bang = line.find('!');
  std::size_t end = std::min(bang, line.find(MarkerOf(Kind::Imports)));
  std::string_view part = line.substr(0, end);
  std::string collected;
  for (char c : part) {
    if (c != '$' && c != ' ' && c != '\r') collected += c;
  }
  if (collected.empty()) return false;
  bool dropped = bang != std::string_view::npos && bang == end;
  return dropped || !IsNameShaped(part) || m3::IsKeyword(collected);
}

// The line as messages show it, without the carriage returns that end it.
std::string_view Shown(std::string_view line) {
  return line.substr(0, line.find_last_not_of('\r') + 1);
}

struct OpenLoop {
  std::size_t line;
  Kind kind;
  bool overArguments;
};

// A line of the template and how messages show it.
struct ShownLine {
  std::size_t number;
  std::string text;
};

// An import list, opened by a "$" line, that no "!" has ended yet in the
// lines so far.
struct OpenList {
  ShownLine opener;
  // The line of the last "#(_IMPORTS_)" before it, which it most likely
  // meant to precede; 0 for none.
  std::size_t importsBefore;
  // The first line of template text that it takes for a name, told of when
  // the list ends: a list never closed takes all that follows, and says so.
  std::optional<ShownLine> took;
};

class Checker {
 public:
  explicit Checker(bool hasViewName) : hasViewName_(hasViewName) {}

  std::vector<Diagnostic> Run(std::string_view text) {
    std::size_t number = 1;
    for (std::size_t start = 0; start < text.size(); ++number) {
      std::size_t end = std::min(text.find('\n', start), text.size());
      CheckLine(text.substr(start, end - start), number);
      start = end + 1;
    }
    for (const OpenLoop& loop : open_) {
      std::string_view what = loop.overArguments ? "argument" : "event";
      Warn(Code::OpenLoop, AtStart(loop.line, MarkerOf(loop.kind).size()),
           Quoted(MarkerOf(loop.kind)) + " opens a loop that is never closed: it " +
               "runs once, for the first " + std::string(what) +
               ", up to the end of the template; end the loop with a \"#}\" line");
    }
    if (list_) WarnListNeverClosed(*list_);
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                       return a.range.start.line < b.range.start.line;
                     });
    return std::move(warnings_);
  }

 private:
  std::size_t Warn(Code code, Range range, std::string text) {
    warnings_.push_back({"", range, Severity::Warning, code, std::move(text), {}, {}});
    return warnings_.size() - 1;
  }

  // The bytes of part, which lies in line, the line numbered number.
  static Range On(std::size_t number, std::string_view line, std::string_view part) {
    auto n = static_cast<std::int64_t>(number);
    auto column = static_cast<std::int64_t>(part.data() - line.data()) + 1;
    return {{n, column}, {n, column + static_cast<std::int64_t>(part.size())}};
  }

  // The first size bytes of the line numbered number.
  static Range AtStart(std::size_t number, std::size_t size) {
    auto n = static_cast<std::int64_t>(number);
    return {{n, 1}, {n, 1 + static_cast<std::int64_t>(size)}};
  }

  void Replace(std::size_t warning, std::string_view with) {
    Diagnostic& d = warnings_[warning];
    d.fixes.push_back({"write " + std::string(with), {{d.range, std::string(with)}}});
  }

  void CheckLine(std::string_view line, std::size_t number) {
    if (std::optional<Kind> kind = LineDirectiveAt(line)) {
      std::string_view marker = MarkerOf(*kind);
      CheckGluedWord(line, marker, number);
      Structure(*kind, number);
      CheckIgnoredRest(line, line.substr(marker.size()), marker, number);
      return;
    }
    CheckIndented(line, number);
    CheckImports(line, number);
    CheckPlaceholders(line, number);
    lineWritten_ = true;
  }

  // Letters, digits or "_" right after a line directive's marker make a word
  // that looks like a directive, but the marker alone is read: "#{_Output" is
  // "#{", a loop over all events, and the rest of its line is ignored.
  void CheckGluedWord(std::string_view line, std::string_view marker, std::size_t number) {
    std::size_t end = marker.size();
    while (end < line.size() && IsIdentifierChar(line[end])) ++end;
    if (end == marker.size()) return;
    std::string_view word = line.substr(0, end);
    std::string_view meant = MeantDirective(word, marker);
    std::size_t warning = Warn(Code::NotADirective, On(number, line, word),
                               Quoted(word) + " is not a directive: its line is read as " +
                                   Quoted(marker) + " and the rest of the line is ignored; " +
                                   "did you mean " + std::string(meant) + "?");
    Replace(warning, meant);
  }

  // A line directive after blanks is copied as text. The loops are followed
  // as meant all the same, so that the warning lands on this line, not on a
  // loop that then seems never closed or on a "#|" that seems out of place.
  void CheckIndented(std::string_view line, std::size_t number) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == 0 || start == std::string_view::npos) return;
    std::optional<Kind> kind = LineDirectiveAt(line.substr(start));
    if (!kind) return;
    std::string_view marker = MarkerOf(*kind);
    std::string_view indented = line.substr(0, start + marker.size());
    Warn(Code::IndentedDirective, On(number, line, indented),
         Quoted(indented) +
             " is copied as text: a line directive counts only at the very start of "
             "its line; remove the blanks before " +
             Quoted(marker));
    Structure(*kind, number);
  }

  void Structure(Kind kind, std::size_t number) {
    if (IsOpener(kind)) {
      open_.push_back({number, kind, !open_.empty() && kind == Kind::Open});
    } else if (kind == Kind::Close) {
      if (!open_.empty()) open_.pop_back();
    } else if (open_.empty() || !open_.back().overArguments) {
      Warn(Code::StraySeparator, AtStart(number, MarkerOf(kind).size()),
           "\"#|\" outside an argument loop skips everything up to the next \"#}\" line; "
           "a separator belongs in a \"#{\" loop inside an event loop");
    }
  }

  // The rest of a line directive's line is neither written nor expanded.
  void CheckIgnoredRest(std::string_view line, std::string_view rest, std::string_view marker,
                        std::size_t number) {
    for (std::size_t p = rest.find('#'); p != std::string_view::npos; p = rest.find('#', p + 1)) {
      if (std::optional<Kind> kind = PlaceholderAt(rest.substr(p))) {
        Warn(Code::IgnoredPlaceholder, On(number, line, rest.substr(p, MarkerOf(*kind).size())),
             Quoted(MarkerOf(*kind)) + " writes nothing: the rest of a " + Quoted(marker) +
                 " line is ignored; put it on a line of its own");
      }
    }
  }

  void CheckPlaceholders(std::string_view line, std::size_t number) {
    for (std::size_t p = line.find('#'); p != std::string_view::npos; p = line.find('#', p)) {
      if (std::optional<Kind> kind = PlaceholderAt(line.substr(p))) {
        if (*kind == Kind::ViewName && !hasViewName_) {
          Warn(Code::NoViewName, On(number, line, line.substr(p, MarkerOf(*kind).size())),
               "\"#(_VIEWNAME_)\" writes nothing here: only the units of -Parlo, -Parlo3D "
               "and -Lineo have a view name");
        }
        p += MarkerOf(*kind).size();
      } else if (line.substr(p).starts_with("#(_")) {
        std::size_t end = p + 3;
        while (end < line.size() && IsIdentifierChar(line[end])) ++end;
        if (end < line.size() && line[end] == ')') ++end;
        std::string_view shaped = line.substr(p, end - p);
        std::string_view nearest = Nearest(shaped);
        std::size_t warning =
            Warn(Code::UnknownPlaceholder, On(number, line, shaped),
                 Quoted(shaped) + " is not a placeholder and is copied as it stands; " +
                     "did you mean " + std::string(nearest) + "?");
        Replace(warning, nearest);
        p = end;
      } else {
        ++p;
      }
    }
  }

  // Follows the import lists through the lines in order, as the writer
  // collects them: a "$" line opens one, and a "!" or an "#(_IMPORTS_)",
  // which ends with one, ends it. Loops are not followed.
  void CheckImports(std::string_view line, std::size_t number) {
    if (line.starts_with('$')) {
      CheckImportLine(line, number);
      if (lineWritten_ && !list_)
        list_ = OpenList{{number, std::string(Shown(line))}, imports_, {}};
    } else if (list_ && !list_->took && TakenFromText(line)) {
      list_->took = {number, std::string(Shown(line))};
    }
    bool hasImports = line.find(MarkerOf(Kind::Imports)) != std::string_view::npos;
    if (list_ && (hasImports || line.find('!') != std::string_view::npos)) CloseList();
    if (hasImports) imports_ = number;
  }

  void CloseList() {
    if (list_->took) WarnListTookText(*list_);
    list_.reset();
  }

  // Before the first line feed is written, a "$" is not at a line start.
  void CheckImportLine(std::string_view line, std::size_t number) {
    if (!lineWritten_) {
      Warn(Code::ImportLineAsText, On(number, line, Shown(line)),
           Quoted(Shown(line)) +
               " is copied as text: a \"$\" line only starts an import list after a "
               "line feed; put a line before it");
    } else if (!IsNameShaped(line)) {
      Warn(Code::BadImportLine, On(number, line, Shown(line)),
           Quoted(Shown(line)) +
               " names no interface: an interface name is a letter followed by "
               "letters, digits and \"_\"");
    }
  }

  // Once for each list: the lines after the first are most likely text too.
  void WarnListTookText(const OpenList& list) {
    std::string fix = list.importsBefore == 0
                          ? "end the list before it with a line \"#(_IMPORTS_)\""
                          : "move line " + std::to_string(list.opener.number) + " above the " +
                                "\"#(_IMPORTS_)\" of line " + std::to_string(list.importsBefore);
    Warn(Code::ImportListTakesText, AtStart(list.took->number, list.took->text.size()),
         Quoted(list.took->text) +
             " is taken for an interface name and not written: the import list "
             "that line " +
             std::to_string(list.opener.number) + " opens is still open; " + fix);
  }

  void WarnListNeverClosed(const OpenList& list) {
    std::string fix = list.importsBefore == 0 ? "end the list with a line \"#(_IMPORTS_)\""
                                              : "move it above the \"#(_IMPORTS_)\" of line " +
                                                    std::to_string(list.importsBefore);
    Warn(Code::OpenImportList, AtStart(list.opener.number, list.opener.text.size()),
         Quoted(list.opener.text) +
             " opens an import list that is never closed: its names are lost, and "
             "every line after it is taken for a name and not written; " +
             fix);
  }

  bool hasViewName_;
  std::vector<OpenLoop> open_;
  std::optional<OpenList> list_;
  std::size_t imports_ = 0;  // the line of the last "#(_IMPORTS_)" so far
  // Whether a line of text came before, and wrote its line feed: the lines of
  // line directives write nothing.
  bool lineWritten_ = false;
  std::vector<Diagnostic> warnings_;
};

}  // namespace

std::vector<Diagnostic> Check(std::string_view templateText, bool hasViewName) {
  return Checker(hasViewName).Run(templateText);
}

}  // namespace tessel::Template
