# Installation of the program, its manual page, its bash completion, its
# documentation, its editor files and the CMake package that
# find_package(tessel) reads, and the packages that cpack makes of them: a
# Debian package and a tarball. Included from the top-level CMakeLists.txt once
# the tessel target exists.
include(GNUInstallDirs)

set(tessel_man_page "${PROJECT_SOURCE_DIR}/man/tessel.1")

install(TARGETS tessel EXPORT tesselTargets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${tessel_man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# bash-completion loads a command's completion on first use from this directory.
install(FILES "${PROJECT_SOURCE_DIR}/completion/tessel.bash"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME tessel)
# The documentation keeps the layout of the source tree, so that its links to
# the examples and between the docs and the editors' notes hold.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs" "${PROJECT_SOURCE_DIR}/examples"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/editors/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}/editors")
install(FILES "${PROJECT_SOURCE_DIR}/editors/textmate/evt.tmLanguage.json"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/editors/textmate")
# Vim reads share/vim/vimfiles of its own prefix, as packages install it, and
# finds the syntax, the file type and the compiler plugin there.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/editors/vim/"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/vim/vimfiles")

include(CMakePackageConfigHelpers)
set(tessel_package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/tessel")
# The program serves a build of any architecture.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/tesselConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(EXPORT tesselTargets NAMESPACE tessel:: DESTINATION "${tessel_package_dir}")
install(FILES "${PROJECT_SOURCE_DIR}/cmake/tesselConfig.cmake"
              "${PROJECT_SOURCE_DIR}/cmake/tesselGenerate.cmake"
              "${PROJECT_BINARY_DIR}/tesselConfigVersion.cmake"
        DESTINATION "${tessel_package_dir}")

set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "tessel developers")
set(CPACK_PACKAGE_CONTACT "tessel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "source generator for algorithm animations")
# The Debian control file keeps the line breaks of the long description.
set(CPACK_PACKAGE_DESCRIPTION [[
tessel reads an event definition file, which lists the events that an
algorithm reports while it runs, and expands a set of templates over it
into the Modula-3 interfaces, modules and form layouts of the algorithm's
animation: the algorithm class, the view class, the procedures that raise
the events, a data view and a transcript view.]])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "tessel developers")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static program needs no shared library, so its package depends on nothing;
# otherwise dpkg-shlibdeps finds the libraries that the program links.
if(NOT TESSEL_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)

if(TESSEL_BUILD_TESTS)
  add_test(NAME Install.PrefixRun
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/Install_test.sh" "${CMAKE_COMMAND}"
                   "${PROJECT_BINARY_DIR}" "$<CONFIG>" "${PROJECT_SOURCE_DIR}")
  add_test(NAME Install.Consumer
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/Package_test.sh" "${CMAKE_COMMAND}"
                   "${PROJECT_BINARY_DIR}" "$<CONFIG>" "${PROJECT_SOURCE_DIR}")
  add_test(NAME Install.Commands
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/Commands_test.sh" "${CMAKE_COMMAND}"
                   "${PROJECT_BINARY_DIR}" "$<CONFIG>" "${PROJECT_SOURCE_DIR}")
  add_test(NAME ManPage.Lint
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/ManPage_test.sh" lint "${tessel_man_page}")
  add_test(NAME ManPage.Diagnostics
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/ManPage_test.sh" diagnostics
                   "${tessel_man_page}" "$<TARGET_FILE:tessel>"
                   "${PROJECT_SOURCE_DIR}/examples/Sort.evt")
  # The checks need groff, and mandoc for the lint; without them they fail.
endif()
