# find_package(tessel): the installed program as tessel::tessel, and
# tessel_generate() to run it from a build.
include("${CMAKE_CURRENT_LIST_DIR}/tesselTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/tesselGenerate.cmake")
