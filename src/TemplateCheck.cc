/*
 * Reads a template line by line and gathers warnings about markup that would write nothing, be
 * copied as text or loop in an unexpected way. A directive at the start of a line updates a stack
 * of open loops, while other lines have their placeholders and import names examined. Loops still
 * open at the end are reported last but under their opener's line, so the warnings are sorted
 * before they are returned.
 */
#include "TemplateCheck.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <optional>

#include "Directives.h"
#include "Modula3Tokens.h"

namespace tessel::Template {
namespace {

using m3::IsIdentifierChar;
using m3::IsLetter;

// The directive whose marker stands at p, among the line directives or the
// placeholders, as the expander would find it.
const Directive* DirectiveAt(std::string_view line, std::size_t p, bool lineDirectives) {
  for (const Directive& d : kDirectives) {
    if (d.atLineStart == lineDirectives && line.substr(p).starts_with(d.marker)) return &d;
  }
  return nullptr;
}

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

// The placeholder nearest to a misspelt one, letter case aside.
std::string_view Nearest(std::string_view shaped) {
  std::string upper(shaped);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Completes a cut-off ending so that it does not count as a misspelling: "#(_viewname" and
  // "#(_viewname_" both become "#(_VIEWNAME_)", at distance 0.
  if (!upper.ends_with("_)")) upper += upper.ends_with('_') ? ")" : "_)";
  std::string_view best;
  std::size_t bestDistance = SIZE_MAX;
  for (const Directive& d : kDirectives) {
    if (d.atLineStart) continue;
    std::size_t distance = EditDistance(upper, d.marker);
    // On a tie the earlier table entry stays. The view kept is of the table's marker, not of the
    // local string.
    if (distance < bestDistance) {
      best = d.marker;
      bestDistance = distance;
    }
  }
  return best;
}

struct OpenLoop {
  std::size_t line;
  Kind kind;
  bool overArguments;
};

// Serves one run: open_ and warnings_ build up across lines, and Run moves the warnings out.
class Checker {
 public:
  explicit Checker(bool hasViewName) : hasViewName_(hasViewName) {}

  std::vector<Warning> Run(std::string_view text) {
    std::size_t number = 1;
    for (std::size_t start = 0; start < text.size(); ++number) {
      // A last line without a line feed ends at the text's end. For "a\nb" the starts are 0 and 2,
      // then 4 stops the loop; a final line feed adds no empty line.
      std::size_t end = std::min(text.find('\n', start), text.size());
      CheckLine(text.substr(start, end - start), number, start == 0);
      start = end + 1;
    }
    for (const OpenLoop& loop : open_) {
      std::string_view what = loop.overArguments ? "argument" : "event";
      Warn(loop.line, Quoted(MarkerOf(loop.kind)) + " opens a loop that is never closed: it " +
                          "runs once, for the first " + std::string(what) +
                          ", up to the end of the template; end the loop with a \"#}\" line");
    }
    // Stable, so that warnings on the same line keep the order in which they were found.
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    return std::move(warnings_);
  }

 private:
  void Warn(std::size_t line, std::string text) {
    warnings_.push_back({static_cast<std::int64_t>(line), std::move(text)});
  }

  void CheckLine(std::string_view line, std::size_t number, bool first) {
    if (const Directive* d = DirectiveAt(line, 0, true)) {
      Structure(*d, number);
      CheckIgnoredRest(line.substr(d->marker.size()), d->marker, number);
      return;
    }
    if (line.starts_with('$')) CheckImportLine(line, number, first);
    CheckPlaceholders(line, number);
  }

  void Structure(const Directive& d, std::size_t number) {
    if (IsOpener(d.kind)) {
      // Whether a loop is open is tested before this one is pushed: of two nested "#{" lines, the
      // outer runs over events and the inner over arguments.
      open_.push_back({number, d.kind, !open_.empty() && d.kind == Kind::Open});
    } else if (d.kind == Kind::Close) {
      // A "#}" with no loop open leaves the stack alone, as popping an empty vector is undefined.
      if (!open_.empty()) open_.pop_back();
    } else if (open_.empty() || !open_.back().overArguments) {
      Warn(number,
           "\"#|\" outside an argument loop skips everything up to the next \"#}\" line; "
           "a separator belongs in a \"#{\" loop inside an event loop");
    }
  }

  // The rest of a line directive's line is neither written nor expanded.
  void CheckIgnoredRest(std::string_view rest, std::string_view marker, std::size_t number) {
    for (std::size_t p = rest.find('#'); p != std::string_view::npos; p = rest.find('#', p + 1)) {
      if (const Directive* d = DirectiveAt(rest, p, false)) {
        Warn(number, Quoted(d->marker) + " writes nothing: the rest of a " + Quoted(marker) +
                         " line is ignored; put it on a line of its own");
      }
    }
  }

  void CheckPlaceholders(std::string_view line, std::size_t number) {
    // The loop header does not advance p, so each branch below must move it past this "#" or the
    // scan would never end.
    for (std::size_t p = line.find('#'); p != std::string_view::npos; p = line.find('#', p)) {
      if (const Directive* d = DirectiveAt(line, p, false)) {
        if (d->kind == Kind::ViewName && !hasViewName_) {
          Warn(number,
               "\"#(_VIEWNAME_)\" writes nothing here: only the units of -Parlo, -Parlo3D "
               "and -Lineo have a view name");
        }
        p += d->marker.size();
      } else if (line.substr(p).starts_with("#(_")) {
        // Takes in the identifier characters after "#(_" and one closing parenthesis if present,
        // so "#(_FOO BAR" is quoted as "#(_FOO".
        std::size_t end = p + 3;
        while (end < line.size() && IsIdentifierChar(line[end])) ++end;
        if (end < line.size() && line[end] == ')') ++end;
        std::string_view shaped = line.substr(p, end - p);
        Warn(number, Quoted(shaped) + " is not a placeholder and is copied as it stands; " +
                         "did you mean " + std::string(Nearest(shaped)) + "?");
        p = end;
      } else {
        ++p;
      }
    }
  }

  // The writer drops blanks, carriage returns and "$" from a name; a
  // placeholder counts as part of a name, since it usually writes one.
  void CheckImportLine(std::string_view line, std::size_t number, bool first) {
    std::string shown(line.substr(0, line.find_last_not_of('\r') + 1));
    if (first) {
      Warn(number, Quoted(shown) +
                       " is copied as text: a \"$\" line only starts an import list after a "
                       "line feed; put a line before it");
      return;
    }
    bool empty = true;
    bool valid = true;
    // While empty is true the next character must be a letter; after that digits and "_" pass too.
    // "$ Foo2" is accepted, "$2D" fails at the "2", and a line with no name at all draws no
    // warning.
    for (std::size_t p = 1; p < line.size() && valid; ++p) {
      char c = line[p];
      if (c == '$' || c == ' ' || c == '\r') continue;
      if (const Directive* d = c == '#' ? DirectiveAt(line, p, false) : nullptr) {
        // One less than the marker's length, because the loop's own step adds the last one.
        p += d->marker.size() - 1;
      } else {
        valid = empty ? IsLetter(c) : IsIdentifierChar(c);
      }
      empty = false;
    }
    if (!valid) {
      Warn(number, Quoted(shown) +
                       " names no interface: an interface name is a letter followed by "
                       "letters, digits and \"_\"");
    }
  }

  bool hasViewName_;
  // Innermost loop last, which is the one that "#}" closes and "#|" is judged by.
  std::vector<OpenLoop> open_;
  std::vector<Warning> warnings_;
};

}  // namespace

std::vector<Warning> Check(std::string_view templateText, bool hasViewName) {
  return Checker(hasViewName).Run(templateText);
}

}  // namespace tessel::Template
