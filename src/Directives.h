// The template language's directives: one table that the expander and the
// template checks both read, so that they cannot disagree on what a marker is.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "Quoting.h"

namespace tessel::Template {

enum class Kind {
  OpenOutput,
  OpenUpdate,
  OpenFeedback,
  Open,
  Close,
  Separator,
  AlgName,
  ViewName,
  Imports,
  Event,
  EventStyle,
  ArgStr,
  NonNullArgStr,
  SemiArgStr,
  ArgStrSemi,
  ArgTypes,
  CommaArgTypes,
  SpacedArgTypes,
  ArgNames,
  CommaArgNames,
  ArgName,
  ArgType,
  ArgFmt,
  EventPrio,
  AlgData,
  ArgMode,
};

// What a placeholder reads besides the expansion's inputs, which must be
// there where it stands; "#|" asks for the argument whether it is the last.
enum class Needs { Nothing, Event, Argument };

struct Directive {
  std::string_view marker;
  Kind kind;
  bool atLineStart;  // a line directive: recognised only at the start of a line
  Needs needs = Needs::Nothing;
};

// Tried in this order, so the filtered openers win over a plain "#{".
inline constexpr Directive kDirectives[] = {
    {"#{_OUTPUT", Kind::OpenOutput, true},
    {"#{_UPDATE", Kind::OpenUpdate, true},
    {"#{_FEEDBACK", Kind::OpenFeedback, true},
    {"#{", Kind::Open, true},
    {"#}", Kind::Close, true},
    {"#|", Kind::Separator, true, Needs::Argument},
    {"#(_ALGNAME_)", Kind::AlgName, false},
    {"#(_VIEWNAME_)", Kind::ViewName, false},
    {"#(_IMPORTS_)", Kind::Imports, false},
    {"#(_EVENT_)", Kind::Event, false, Needs::Event},
    {"#(_EVENTSTYLE_)", Kind::EventStyle, false, Needs::Event},
    {"#(_ARGSTR_)", Kind::ArgStr, false, Needs::Event},
    {"#(_NONULL_ARGSTR_)", Kind::NonNullArgStr, false, Needs::Event},
    {"#(_SEMI_ARGSTR_)", Kind::SemiArgStr, false, Needs::Event},
    {"#(_ARGSTR_SEMI_)", Kind::ArgStrSemi, false, Needs::Event},
    {"#(_ARGTYPES_)", Kind::ArgTypes, false, Needs::Event},
    {"#(_COMMA_ARGTYPES_)", Kind::CommaArgTypes, false, Needs::Event},
    {"#(_SPACED_ARGTYPES_)", Kind::SpacedArgTypes, false, Needs::Event},
    {"#(_ARGNAMES_)", Kind::ArgNames, false, Needs::Event},
    {"#(_COMMA_ARGNAMES_)", Kind::CommaArgNames, false, Needs::Event},
    {"#(_ARGNAME_)", Kind::ArgName, false, Needs::Argument},
    {"#(_ARGTYPE_)", Kind::ArgType, false, Needs::Argument},
    {"#(_ARGFMT_)", Kind::ArgFmt, false, Needs::Argument},
    {"#(_EVENTPRIO_)", Kind::EventPrio, false, Needs::Event},
    {"#(_ALGDATA_)", Kind::AlgData, false},
    {"#(_ARGMODE_)", Kind::ArgMode, false, Needs::Argument},
};

// The table lists each kind once, at the index of its enumerator.
constexpr bool TableFollowsTheKinds() {
  for (std::size_t i = 0; i < std::size(kDirectives); ++i) {
    if (static_cast<std::size_t>(kDirectives[i].kind) != i) return false;
  }
  return std::size(kDirectives) == static_cast<std::size_t>(Kind::ArgMode) + 1;
}
static_assert(TableFollowsTheKinds());

constexpr std::string_view MarkerOf(Kind kind) {
  return kDirectives[static_cast<std::size_t>(kind)].marker;
}

// A marker or a piece of template in double quotes, as messages show them,
// with the escapes of QuotedForMessage.
inline std::string Quoted(std::string_view text) {
  return QuotedForMessage(text);
}

constexpr bool IsOpener(Kind kind) {
  return kind == Kind::OpenOutput || kind == Kind::OpenUpdate || kind == Kind::OpenFeedback ||
         kind == Kind::Open;
}

constexpr Needs NeedsOf(Kind kind) {
  return kDirectives[static_cast<std::size_t>(kind)].needs;
}

// The kind of the directive with that marker, for code that names directives
// by their markers, as the compiled templates do; no constant for another text.
consteval Kind KindOf(std::string_view marker) {
  for (const Directive& d : kDirectives) {
    if (d.marker == marker) return d.kind;
  }
  throw "no directive has this marker";
}

// The faults of a template against where its directives may stand, as the
// interpreter finds them when it reaches them and the compiler of the
// built-in templates before it compiles one.
inline std::string NoLoopOpen() {
  return "\"#}\" with no loop open";
}

// A placeholder where what it needs is not.
inline std::string Outside(Kind placeholder) {
  return Quoted(MarkerOf(placeholder)) + (NeedsOf(placeholder) == Needs::Event
                                              ? " outside an event loop"
                                              : " outside an argument loop");
}

// An opener in the loop that the opener on line stands in.
inline std::string InArgumentLoop(Kind opener, std::size_t line) {
  return Quoted(MarkerOf(opener)) + " inside the argument loop of line " + std::to_string(line) +
         ": loops nest two levels at most";
}
inline std::string InEventLoop(Kind opener, std::size_t line) {
  return Quoted(MarkerOf(opener)) + " inside the event loop of line " + std::to_string(line) +
         ": only \"#{\", an argument loop, may stand in an event loop";
}

}  // namespace tessel::Template
