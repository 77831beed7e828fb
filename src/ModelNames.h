// What the event-file check asks of a name of the model: whether the units
// can write it as it is, and what would do instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessel {

// An identifier with a small letter, which no reserved word has: what most
// names are.
bool IsPlainName(std::string_view name);

// A name that would do: characters that no identifier holds are dropped and
// the letter after them is capitalised; a name must start with a letter, and
// lead goes before one that would not.
std::string Suggestion(std::string_view name, std::string_view lead);

// "BEGIN" becomes "Begin", for an event; "end", for an argument.
std::string Recased(std::string_view word, bool capitalFirst);

// Up to the first dot; the whole name without one.
std::string_view Qualifier(std::string_view name);

// Each part of a dotted name an identifier and no reserved word, in at most
// maxParts parts.
bool IsDesignator(std::string_view name, std::size_t maxParts);

}  // namespace tessel
