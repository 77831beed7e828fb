# The warnings every target of the project is built with, as the interface
# library tessel_warnings; shared by the project and the fuzz build on its own.
option(TESSEL_WERROR "Treat warnings as errors" OFF)
add_library(tessel_warnings INTERFACE)
target_compile_options(tessel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${TESSEL_WERROR}>:-Werror>)
