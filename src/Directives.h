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

struct Directive {
  std::string_view marker;
  Kind kind;
  bool atLineStart;  // a line directive: recognised only at the start of a line
};

// Tried in this order, so the filtered openers win over a plain "#{".
inline constexpr Directive kDirectives[] = {
    {"#{_OUTPUT", Kind::OpenOutput, true},
    {"#{_UPDATE", Kind::OpenUpdate, true},
    {"#{_FEEDBACK", Kind::OpenFeedback, true},
    {"#{", Kind::Open, true},
    {"#}", Kind::Close, true},
    {"#|", Kind::Separator, true},
    {"#(_ALGNAME_)", Kind::AlgName, false},
    {"#(_VIEWNAME_)", Kind::ViewName, false},
    {"#(_IMPORTS_)", Kind::Imports, false},
    {"#(_EVENT_)", Kind::Event, false},
    {"#(_EVENTSTYLE_)", Kind::EventStyle, false},
    {"#(_ARGSTR_)", Kind::ArgStr, false},
    {"#(_NONULL_ARGSTR_)", Kind::NonNullArgStr, false},
    {"#(_SEMI_ARGSTR_)", Kind::SemiArgStr, false},
    {"#(_ARGSTR_SEMI_)", Kind::ArgStrSemi, false},
    {"#(_ARGTYPES_)", Kind::ArgTypes, false},
    {"#(_COMMA_ARGTYPES_)", Kind::CommaArgTypes, false},
    {"#(_SPACED_ARGTYPES_)", Kind::SpacedArgTypes, false},
    {"#(_ARGNAMES_)", Kind::ArgNames, false},
    {"#(_COMMA_ARGNAMES_)", Kind::CommaArgNames, false},
    {"#(_ARGNAME_)", Kind::ArgName, false},
    {"#(_ARGTYPE_)", Kind::ArgType, false},
    {"#(_ARGFMT_)", Kind::ArgFmt, false},
    {"#(_EVENTPRIO_)", Kind::EventPrio, false},
    {"#(_ALGDATA_)", Kind::AlgData, false},
    {"#(_ARGMODE_)", Kind::ArgMode, false},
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

}  // namespace tessel::Template
