# tessel_generate(<var> <event-file>
#                 [THREE_D | PARLO <script> | PARLO3D <script> | LINEO <name>]
#                 [TEMPLATES <dir>] [OUTPUT_DIR <dir>])
#
# Adds the custom command that runs tessel on <event-file> and sets <var> to
# the full paths of the files it writes, in the order tessel writes them. A
# target that lists ${<var>} makes them; tessel's depfile tells the build to
# make them again when the event file or a template of <dir> changes. With
# Ninja, a unit whose text comes out the same is left alone, time stamp and
# all, so that what depends on it is not built again.
# Relative paths are taken from the current source directory, except
# OUTPUT_DIR, which is taken from the current binary directory and defaults
# to it.
#
# The output names are known before tessel is built, so they are worked out
# here with tessel's own rules; the package's tests compare them with
# tessel --list-outputs.
#
# Each call is also recorded in tessel_commands.json in the top binary
# directory, written once the top directory has been read: for each call, the
# working directory of its command, the event file, the command's arguments
# and the outputs, for editors to run tessel as the build does.
cmake_policy(VERSION 3.21...3.25)

function(tessel_generate var event_file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "THREE_D" "PARLO;PARLO3D;LINEO;TEMPLATES;OUTPUT_DIR" "")
  if(arg_UNPARSED_ARGUMENTS OR arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "tessel_generate: unexpected or incomplete arguments: "
                        "${arg_UNPARSED_ARGUMENTS} ${arg_KEYWORDS_MISSING_VALUES}")
  endif()

  set(suffixes AlgClass.i3 AlgClass.m3 ViewClass.i3 ViewClass.m3 IE.i3 IE.m3 DataView.i3
               DataView.m3 TranscriptView.i3 TranscriptView.m3 TranscriptView.lay EventData.lay)
  set(options "")
  set(view "")
  set(sets 0)
  if(arg_THREE_D)
    list(APPEND suffixes 3DViewClass.i3 3DViewClass.m3)
    list(APPEND options -3D)
    math(EXPR sets "${sets} + 1")
  endif()
  set(keywords PARLO PARLO3D LINEO)
  set(view_options Parlo Parlo3D Lineo)
  foreach(keyword option IN ZIP_LISTS keywords view_options)
    if(DEFINED arg_${keyword})
      set(suffixes ${option}View.i3 ${option}View.m3)
      list(APPEND options -${option} "${arg_${keyword}}")
      _tessel_split_name("${arg_${keyword}}" view extension)
      math(EXPR sets "${sets} + 1")
    endif()
  endforeach()
  if(sets GREATER 1)
    message(FATAL_ERROR "tessel_generate: give at most one of THREE_D, PARLO, PARLO3D and LINEO")
  endif()
  if(DEFINED arg_TEMPLATES)
    get_filename_component(templates "${arg_TEMPLATES}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND options -templates "${templates}")
  endif()
  set(output_dir "${CMAKE_CURRENT_BINARY_DIR}")
  if(DEFINED arg_OUTPUT_DIR)
    get_filename_component(output_dir "${arg_OUTPUT_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()

  get_filename_component(event "${event_file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  _tessel_split_name("${event}" alg extension)
  if(extension STREQUAL "")
    string(APPEND event ".evt")
    _tessel_split_name("${event}" alg extension)
  elseif(NOT extension STREQUAL "evt")
    message(FATAL_ERROR "tessel_generate: input file has unrecognized extension: ${event_file}")
  endif()

  set(outputs "")
  foreach(suffix IN LISTS suffixes)
    list(APPEND outputs "${output_dir}/${alg}${view}${suffix}")
  endforeach()
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${var}.d")
  # Ninja runs custom commands with restat, so that a unit left alone spares
  # the steps that use it. The Makefile generators have no such thing: a unit
  # left alone stays older than the event file, so every build would run
  # tessel again.
  set(if_changed "")
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(if_changed --write-if-changed)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    COMMAND "$<TARGET_FILE:tessel::tessel>" ${options} -o "${output_dir}" --depfile "${depfile}"
            ${if_changed} "${event}"
    DEPENDS "${event}" tessel::tessel
    DEPFILE "${depfile}"
    COMMENT "Generating the units of ${event_file} with tessel"
    VERBATIM)
  set(${var} "${outputs}" PARENT_SCOPE)
  _tessel_record_command("${CMAKE_CURRENT_BINARY_DIR}" "${event}"
    tessel ${options} -o "${output_dir}" --depfile "${depfile}" ${if_changed} "${event}"
    OUTPUTS ${outputs})
endfunction()

# Adds the command of one call to those that tessel_commands.json lists, and
# has the file written at the end of the top directory, once.
function(_tessel_record_command directory event)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "OUTPUTS")
  set(arguments "")
  foreach(argument IN LISTS arg_UNPARSED_ARGUMENTS)
    _tessel_json_string("${argument}" quoted)
    list(APPEND arguments "${quoted}")
  endforeach()
  set(outputs "")
  foreach(output IN LISTS arg_OUTPUTS)
    _tessel_json_string("${output}" quoted)
    list(APPEND outputs "${quoted}")
  endforeach()
  _tessel_json_string("${directory}" directory)
  _tessel_json_string("${event}" event)
  list(JOIN arguments ", " arguments)
  list(JOIN outputs ",\n    " outputs)
  set_property(GLOBAL APPEND PROPERTY TESSEL_COMMANDS
    "{\n  \"directory\": ${directory},\n  \"file\": ${event},\n  \"arguments\": [${arguments}],\n  \"outputs\": [\n    ${outputs}\n  ]\n}")
  get_property(scheduled GLOBAL PROPERTY TESSEL_COMMANDS_SCHEDULED)
  if(NOT scheduled)
    set_property(GLOBAL PROPERTY TESSEL_COMMANDS_SCHEDULED TRUE)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _tessel_write_commands)
  endif()
endfunction()

# Writes tessel_commands.json, leaving a file of the same text alone so that
# what watches it sees no change.
function(_tessel_write_commands)
  get_property(commands GLOBAL PROPERTY TESSEL_COMMANDS)
  list(JOIN commands ",\n" text)
  set(text "[\n${text}\n]\n")
  set(path "${CMAKE_BINARY_DIR}/tessel_commands.json")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()

# value as a JSON string, quotes included.
function(_tessel_json_string value var)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${var} "\"${value}\"" PARENT_SCOPE)
endfunction()

# The last component of path without its extension, and the extension: the
# text after the last dot, where a dot that begins the component begins none.
function(_tessel_split_name path base_var extension_var)
  string(REGEX REPLACE "^.*/" "" component "${path}")
  if(component MATCHES "^(.+)\\.([^.]*)$")
    set(${base_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${extension_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${base_var} "${component}" PARENT_SCOPE)
    set(${extension_var} "" PARENT_SCOPE)
  endif()
endfunction()
