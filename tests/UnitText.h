// Pieces of a generated Modula-3 unit's token stream, for structural tests
// that look past layout and comments.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The tokens of a unit joined by blanks, with a blank at both ends so that a
// piece can be searched for as " piece ". Fails the test when the unit cannot
// be split into tokens.
std::string JoinedUnit(std::string_view unit);

// The piece of a joined unit from the first occurrence of `first` through the
// next occurrence of `last`; empty when either is missing.
std::string Piece(const std::string& joined, std::string_view first, std::string_view last);

// Every name of every IMPORT statement of the unit, and whether each statement
// carries the NOWARN pragma.
struct Imports {
  std::multiset<std::string> names;
  bool allNowarn = true;
};

Imports ImportsOf(std::string_view unit);

// A template's "$" import lines in order, and the line after them.
std::vector<std::string> TemplateImportLines(const std::string& templateText);

// The names of the unit's procedures, in order.
std::vector<std::string> ProcedureNames(std::string_view unit);

}  // namespace tessel
