/*
 * Checks a parenthesised layout in two passes: Reader turns the text into a tree of Nodes, then
 * CheckElement walks that tree from the top, handing property lists to CheckProperty and an
 * element's own words and strings to CheckArguments. The first fault met in either pass is thrown
 * by Fail, and CheckLayout turns it into its return value. As reading ends before checking starts,
 * a bracket left open on the last line is reported ahead of an unknown element kind on the first.
 */
#include "LayoutChecker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "NestingLimit.h"

namespace tessel {
namespace {

// CheckElement also tells children from properties by this table: a nested list whose head is an
// identifier not found here is checked as a property.
constexpr std::array<std::string_view, 14> kElementKinds = {
    "VBox", "HBox", "Border",  "Rim",  "Shape",   "Viewport", "Glue",
    "Fill", "Bar",  "Boolean", "Text", "Numeric", "Button",   "TextEdit"};

constexpr std::array<std::string_view, 10> kProperties = {
    "Name", "Value", "Min", "Max", "Pen", "Shadow", "Align", "ReadOnly", "Width", "Height"};

struct LayoutError {
  UnitFault fault;
};

[[noreturn]] void Fail(int line, const std::string& fault) {
  throw LayoutError{{line, fault}};
}

// A list, a string (its text with the quotes) or an atom (a word or number).
struct Node {
  enum class Kind { List, String, Atom } kind;
  std::string text;
  // Where the node starts: a list keeps the line of its '(', however many lines it spans.
  int line;
  std::vector<Node> items;
};

bool IsIdentifier(std::string_view s) {
  return !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])) &&
         std::all_of(s.begin(), s.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
         });
}

// Digits alone, so the atoms "-5" and "1.5" are not numbers.
bool IsNumber(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// Signs are part of atoms, so a size needs blanks around them: "10 + 5" is three atoms, but "10+5"
// is one, which CheckSize rejects.
bool IsAtomChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
         c == '_';
}

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  Node Whole() {
    SkipBlanks();
    if (p_ >= s_.size()) Fail(line_, "expected one element, found nothing");
    Node top = Item();
    SkipBlanks();
    if (p_ < s_.size()) Fail(line_, "expected the end of the layout after its one element");
    if (top.kind != Node::Kind::List) Fail(top.line, "expected an element at the top");
    return top;
  }

 private:
  void SkipBlanks() {
    while (p_ < s_.size()) {
      // The newline that ends a comment is left for the next turn of the loop, which counts it in
      // line_.
      if (s_[p_] == ';') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else if (std::isspace(static_cast<unsigned char>(s_[p_]))) {
        if (s_[p_++] == '\n') ++line_;
      } else {
        return;
      }
    }
  }

  // Needs p_ inside the text and past any blanks: Whole and List both skip blanks and test for the
  // end before they call it.
  Node Item() {
    char c = s_[p_];
    if (c == '(') return List();
    if (c == '"') return String();
    if (c == ')') Fail(line_, "unbalanced ')'");
    std::size_t start = p_;
    while (p_ < s_.size() && IsAtomChar(s_[p_])) ++p_;
    if (p_ == start) Fail(line_, std::string("unexpected character '") + c + "'");
    return {Node::Kind::Atom, std::string(s_.substr(start, p_ - start)), line_, {}};
  }

  // The limit bounds the tree, and so also the checks that walk it and the
  // destruction of its nodes, which recurse as well.
  Node List() {
    // Tested before the list is opened, so kMaxNesting lists may be open at once and one more
    // fails.
    if (depth_ == kMaxNesting) Fail(line_, NestingFault());
    ++depth_;
    Node list{Node::Kind::List, "", line_, {}};
    ++p_;
    for (SkipBlanks(); p_ < s_.size() && s_[p_] != ')'; SkipBlanks()) {
      list.items.push_back(Item());
    }
    // Inner lists fail first, so the line reported is that of the innermost list left open.
    if (p_ >= s_.size()) Fail(list.line, "'(' not closed");
    ++p_;
    --depth_;
    return list;
  }

  Node String() {
    std::size_t start = p_++;
    for (; p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\n'; ++p_) {
      // A backslash takes the next character with it, so the quote in \" does not end the string.
      // A newline is never skipped this way, which keeps a string on one line.
      if (s_[p_] == '\\' && p_ + 1 < s_.size() && s_[p_ + 1] != '\n') ++p_;
    }
    if (p_ >= s_.size() || s_[p_] != '"') Fail(line_, "string not closed");
    ++p_;
    return {Node::Kind::String, std::string(s_.substr(start, p_ - start)), line_, {}};
  }

  std::string_view s_;
  std::size_t p_ = 0;
  int line_ = 1;
  int depth_ = 0;  // the lists open
};

bool IsElementKind(std::string_view head) {
  return std::find(kElementKinds.begin(), kElementKinds.end(), head) != kElementKinds.end();
}

bool IsProperty(std::string_view head) {
  return std::find(kProperties.begin(), kProperties.end(), head) != kProperties.end();
}

// N [+ S] [- K], each a number and S and K also Inf; N may be left out
// before "+" (a natural size).
void CheckSize(const Node& list, std::size_t from) {
  const std::vector<Node>& items = list.items;
  std::size_t i = from;
  auto isAmount = [&](bool infAllowed) {
    return i < items.size() && items[i].kind == Node::Kind::Atom &&
           (IsNumber(items[i].text) || (infAllowed && items[i].text == "Inf"));
  };
  if (isAmount(false)) ++i;
  // The signs are tried in this order, each at most once. For (Glue 10 + Inf - 5), i goes from 1
  // to 2 after the 10, to 4 after "+ Inf" and to 6 after "- 5", the number of items. In "10 - 5 +
  // 3" the "+ 3" is left over and fails below.
  for (std::string_view sign : {"+", "-"}) {
    if (i >= items.size() || items[i].text != sign) continue;
    ++i;
    if (!isAmount(true)) Fail(list.line, "expected an amount after '" + std::string(sign) + "'");
    ++i;
  }
  if (i == from || i != items.size()) {
    Fail(list.line, "expected a size N + S - K in (" + items[0].text + " ...)");
  }
}

// Relies on CheckElement having found an identifier at the head, so items[0] exists and head is
// not empty. A misspelt child element ends up here too, hence the wording of the unknown-name
// fault.
void CheckProperty(const Node& property) {
  const std::string& head = property.items[0].text;
  if (!std::isupper(static_cast<unsigned char>(head[0]))) {
    Fail(property.line, "expected a capitalised property, found '" + head + "'");
  }
  if (!IsProperty(head)) Fail(property.line, "unknown element kind or property '" + head + "'");
  std::size_t args = property.items.size() - 1;
  for (std::size_t i = 1; i <= args; ++i) {
    if (property.items[i].kind == Node::Kind::List) {
      Fail(property.items[i].line, "expected no list inside (" + head + " ...)");
    }
  }
  // Strings keep their quotes in text, so a quoted name or alignment matches none of the words
  // below: (Align "Left") fails where (Align Left) passes.
  if (head == "Width" || head == "Height") {
    CheckSize(property, 1);
  } else if (head == "Name" && (args != 1 || !IsIdentifier(property.items[1].text))) {
    Fail(property.line, "expected one identifier in (Name ...)");
  } else if (head == "Align" &&
             (args != 1 || (property.items[1].text != "Left" && property.items[1].text != "Right" &&
                            property.items[1].text != "Center"))) {
    Fail(property.line, "expected Left, Right or Center in (Align ...)");
  } else if (head == "ReadOnly" && args != 0) {
    Fail(property.line, "expected nothing in (ReadOnly)");
  } else if (head != "Name" && head != "ReadOnly" && args != 1) {
    Fail(property.line, "expected one value in (" + head + " ...)");
  }
}

// Its own arguments: Glue and Bar a size, Text one string, the others none.
void CheckArguments(const Node& element, const std::vector<const Node*>& arguments) {
  const std::string& kind = element.items[0].text;
  if (kind == "Glue" || kind == "Bar") {
    if (arguments.empty()) Fail(element.line, "expected a size in (" + kind + " ...)");
    // Reads all the items of the element, not just its arguments, so a nested list in a Glue or
    // Bar fails as part of the size.
    CheckSize(element, 1);
  } else if (kind == "Text") {
    if (arguments.size() != 1 || arguments[0]->kind != Node::Kind::String) {
      Fail(element.line, "expected one string in (Text ...)");
    }
  } else if (!arguments.empty()) {
    Fail(arguments[0]->line, "unexpected '" + arguments[0]->text + "' in (" + kind + " ...)");
  }
}

void CheckElement(const Node& element) {
  if (element.items.empty() || element.items[0].kind != Node::Kind::Atom ||
      !IsIdentifier(element.items[0].text)) {
    Fail(element.line, "expected an element kind after '('");
  }
  // Reached with an unknown kind just for the top element, since nested lists with such a head go
  // to CheckProperty.
  if (!IsElementKind(element.items[0].text)) {
    Fail(element.line, "unknown element kind '" + element.items[0].text + "'");
  }
  std::vector<const Node*> arguments;
  for (std::size_t i = 1; i < element.items.size(); ++i) {
    const Node& item = element.items[i];
    if (item.kind != Node::Kind::List) {
      arguments.push_back(&item);
    } else if (!item.items.empty() && item.items[0].kind == Node::Kind::Atom &&
               !IsElementKind(item.items[0].text) && IsIdentifier(item.items[0].text)) {
      CheckProperty(item);
    } else {
      // Empty lists and those without an identifier at the head come here as well, to get the
      // fault for a missing element kind.
      CheckElement(item);
    }
  }
  // Comes after the loop, so a fault inside a child is reported before a stray word of its parent.
  CheckArguments(element, arguments);
}

}  // namespace

std::optional<UnitFault> CheckLayout(std::string_view lay) {
  try {
    CheckElement(Reader(lay).Whole());
  } catch (const LayoutError& error) {
    return error.fault;
  }
  return std::nullopt;
}

}  // namespace tessel
