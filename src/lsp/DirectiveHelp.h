// What each directive of the template language writes and where it may
// stand, in markdown, for hovers and completion items.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "Directives.h"

namespace tessel::lsp {

// A row pairs a directive with its help. Both members can stand in constant expressions, which
// lets the compiler check the whole table below before the program runs.
struct DirectiveHelp {
  // HelpOf doesn't read this: it finds a row by its place, and the kind is here so that the check
  // below can compare that place with the directive's.
  Template::Kind kind;
  // Views a string literal, so it stays valid for the whole run and can be handed out without a
  // copy.
  std::string_view text;
};

// The order of the rows matters: row i must describe the directive in row i of
// Template::kDirectives. A new directive needs a row at the same place in both tables; adding it
// to one table alone, or swapping two rows here, stops the build.
inline constexpr DirectiveHelp kDirectiveHelp[] = {
    {Template::Kind::OpenOutput,
     "Loops over the output events (declared with `OUTPUT` or `PROCEDURE`); the body ends at its "
     "`#}`. Only at a line's start, and outside any loop."},
    {Template::Kind::OpenUpdate,
     "Loops over the update events; the body ends at its `#}`. Only at a line's start, and "
     "outside any loop."},
    {Template::Kind::OpenFeedback,
     "Loops over the feedback events; the body ends at its `#}`. Only at a line's start, and "
     "outside any loop."},
    {Template::Kind::Open,
     "Outside a loop, loops over all events; inside an event loop, over the current event's "
     "arguments. The body ends at its `#}`. Only at a line's start."},
    {Template::Kind::Close,
     "Ends the body of the innermost loop. Only at a line's start, with a loop open."},
    {Template::Kind::Separator,
     "The rest of the argument loop's body is a separator, written between arguments but not "
     "after the last. Only at a line's start, inside an argument loop."},
    {Template::Kind::AlgName, "Writes the algorithm name. Anywhere."},
    {Template::Kind::ViewName,
     "Writes the view name of `-Parlo`, `-Parlo3D` or `-Lineo`; nothing in the other sets. "
     "Anywhere."},
    {Template::Kind::Imports,
     "Writes the event file's imports as `$` lines, then `!`, which ends the import list. "
     "Anywhere."},
    {Template::Kind::Event, "Writes the event's name. Inside an event loop."},
    {Template::Kind::EventStyle,
     "Writes `OutputEvent`, `UpdateEvent` or `FeedbackEvent`. Inside an event loop."},
    {Template::Kind::ArgStr,
     "Writes a blank, then the arguments as a Modula-3 formal list, groups and `READONLY` kept; "
     "a single blank for an event without arguments. Inside an event loop."},
    {Template::Kind::NonNullArgStr,
     "Writes the argument string, but `dummy : INTEGER` for an event without arguments. Inside "
     "an event loop."},
    {Template::Kind::SemiArgStr,
     "Writes `; ` and the argument string; nothing for an event without arguments. Inside an "
     "event loop."},
    {Template::Kind::ArgStrSemi,
     "Writes the argument string and `; `; nothing for an event without arguments. Inside an "
     "event loop."},
    {Template::Kind::ArgTypes,
     "Writes the type of each argument, separated by `, `. Inside an event loop."},
    {Template::Kind::CommaArgTypes,
     "Writes `, ` and the types; nothing for an event without arguments. Inside an event loop."},
    {Template::Kind::SpacedArgTypes,
     "Writes the types of the arguments separated by blanks. Inside an event loop."},
    {Template::Kind::ArgNames,
     "Writes the argument names separated by `, `. Inside an event loop."},
    {Template::Kind::CommaArgNames,
     "Writes `, ` and the names; nothing for an event without arguments. Inside an event loop."},
    {Template::Kind::ArgName,
     "Writes the argument's name. Inside an argument loop, or after one that ended at `#|`."},
    {Template::Kind::ArgType,
     "Writes the argument's type. Inside an argument loop, or after one that ended at `#|`."},
    {Template::Kind::ArgFmt,
     "Writes the argument's print procedure; nothing for `[ ]`. Inside an argument loop, or "
     "after one that ended at `#|`."},
    {Template::Kind::EventPrio, "Writes the event's priority, one digit. Inside an event loop."},
    {Template::Kind::AlgData,
     "Writes the event file's `ALGDATA` text as it stands, or nothing. Anywhere."},
    {Template::Kind::ArgMode,
     "Writes `READONLY ` for a `READONLY` argument, nothing otherwise. Inside an argument loop, "
     "or after one that ended at `#|`."},
};

// Compares the two tables pair by pair and then by length. It is constexpr so that the assertion
// below can evaluate it; a mismatch costs a failed build instead of a wrong hover text at run
// time.
constexpr bool HelpFollowsTheDirectives() {
  for (std::size_t i = 0; i < std::size(kDirectiveHelp); ++i) {
    if (kDirectiveHelp[i].kind != Template::kDirectives[i].kind) return false;
  }
  // The loop looks at no more rows than this table has. With three rows here against four there,
  // the three pairs could all match, and it is this comparison that gives false.
  return std::size(kDirectiveHelp) == std::size(Template::kDirectives);
}
static_assert(HelpFollowsTheDirectives(), "one help text for each directive, in their order");

// Takes the kind's numeric value as the row number, without a search: a kind of value 3 reads the
// fourth row, Open. The kind must therefore be a directive with a row here, and the enumerators
// must count from 0 in the order of the rows.
constexpr std::string_view HelpOf(Template::Kind kind) {
  return kDirectiveHelp[static_cast<std::size_t>(kind)].text;
}

}  // namespace tessel::lsp
