# Writes a C++ source that holds every file of DIR as a named template.
# Usage: cmake -DDIR=<dir> -DOUTPUT=<file.cc> -DFUNCTION=<name> -P EmbedTemplates.cmake
file(GLOB files LIST_DIRECTORIES false "${DIR}/*")
list(FILTER files EXCLUDE REGEX "/\\.[^/]*$")
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  if(NOT name MATCHES "^[A-Za-z0-9_.+-]+$")
    message(FATAL_ERROR "template file name not usable as a template name: ${name}")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REPEAT "'\\\\x..'," 16 sixteen)
  string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
  # The characters to spare after the text are zeros; the steps are cut by
  # the compiler. Each cut is a constant evaluation, which stays within the
  # compilers' default limits for a template of 15 KB with 1,000 directives
  # (the largest built-in one has 7 KB and 91); far beyond, the compiler stops
  # with an error that names the option that raises its limit.
  string(APPEND arrays "constexpr char kText${index}[${size} + Template::kSlack] = {\n    ${bytes}\n};\n")
  string(APPEND entries "    {\"${name}\", Template::StoredText(kText${index}),\n"
         "     Template::StoredSteps::Of<kText${index}>()},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
  set(body "std::span<const StoredTemplate> ${FUNCTION}() { return {}; }\n")
else()
  set(body "namespace {\n${arrays}\nconstexpr StoredTemplate kTemplates[] = {\n${entries}};\n}  // namespace\n\nstd::span<const StoredTemplate> ${FUNCTION}() { return kTemplates; }\n")
endif()

set(source "// Generated at build time from ${DIR}; edit the template files instead.
#include \"TemplateBundle.h\"
#include \"TemplateCut.h\"

namespace tessel {

std::span<const StoredTemplate> ${FUNCTION}();

${body}
}  // namespace tessel
")
# Rewrite only on change, so that an unchanged bundle is not compiled again.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
