/*
 * Splits a unit with m3::Tokenize and gives tests either one blank-separated string or the import
 * and procedure names found in the token list. Piece works on the string that JoinedUnit returns
 * and relies on its blanks at both ends, which let the first and last tokens match like those
 * between. Template text is read line by line instead.
 */
#include "UnitText.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Modula3Tokens.h"

namespace tessel {

std::string JoinedUnit(std::string_view unit) {
  m3::Tokens tokens = m3::Tokenize(unit);
  EXPECT_FALSE(tokens.error) << *tokens.error;
  return " " + m3::Joined(tokens.tokens) + " ";
}

std::string Piece(const std::string& joined, std::string_view first, std::string_view last) {
  std::size_t begin = joined.find(" " + std::string(first) + " ");
  if (begin == std::string::npos) return "";
  // Neighbouring tokens share one blank, so the search for `last` starts at the blank that ends
  // `first`. In " A B ", from A to B, begin is 0, the search starts at 2 and the result is "A B".
  std::size_t end = joined.find(" " + std::string(last) + " ", begin + first.size() + 1);
  if (end == std::string::npos) return "";
  return joined.substr(begin + 1, end + last.size() - begin);
}

Imports ImportsOf(std::string_view unit) {
  std::vector<m3::Token> tokens = m3::Tokenize(unit).tokens;
  Imports imports;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].text != "IMPORT") continue;
    if (i == 0 || tokens[i - 1].text != "<* NOWARN *>") imports.allNowarn = false;
    std::string name;
    for (++i; i < tokens.size() && tokens[i].text != ";"; ++i) {
      if (tokens[i].text == ",") {
        imports.names.insert(name);
        name.clear();
      } else {
        name += tokens[i].text;
      }
    }
    // The last name ends at the semicolon, so no comma has stored it yet.
    imports.names.insert(name);
  }
  return imports;
}

std::vector<std::string> ProcedureNames(std::string_view unit) {
  std::vector<m3::Token> tokens = m3::Tokenize(unit).tokens;
  std::vector<std::string> names;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].text == "PROCEDURE") names.push_back(tokens[i + 1].text);
  }
  return names;
}

std::vector<std::string> TemplateImportLines(const std::string& templateText) {
  std::istringstream lines(templateText);
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("$")) {
      found.push_back(line);
    } else if (!found.empty()) {
      found.push_back(line);
      break;
    }
  }
  return found;
}

}  // namespace tessel
