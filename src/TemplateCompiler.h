// Compiles the built-in templates into C++ while the program is built: a
// second back end of the cutter's steps (TemplateCut.h), beside the
// interpreter (Template.cc). Each template becomes one function that runs on
// CompiledTemplate.h: its loops as C++ loops, each pass of an event in a
// function of its own, instantiated once with its room reserved and once
// with the room of each piece checked, and the bound of what the pass writes,
// by which its start chooses between the two.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tessel::Template {

// A template that the compiler does not take: one with a directive where the
// interpreter would fault on reaching it, or a loop that is never closed.
// The built-in templates have none, as their checks show.
struct CompileError {
  std::string name;    // the template's
  std::size_t line;    // from 1
  std::string reason;  // "\"#}\" with no loop open"
};

struct NamedTemplate {
  std::string name;
  std::string text;
};

// The C++ source of the compiled templates and of the function of that name,
// which lists them by name in the order given, as CompiledTemplates() does
// the built-in ones. Throws CompileError.
std::string CompiledSource(std::span<const NamedTemplate> templates, std::string_view function);

}  // namespace tessel::Template
