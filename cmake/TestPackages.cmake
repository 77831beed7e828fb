# The packages that the tests and the benchmarks build on, looked for before
# anything else, so that a machine without them is told in one message what to
# install, by the names of Debian's packages, rather than stopping at the first
# one missing or when the build files are generated.
set(tessel_missing_packages "")
set(tessel_options_off "")
if(TESSEL_BUILD_TESTS)
  find_package(GTest QUIET)
  # libgtest-dev alone gives a GTest package without GTest::gmock.
  if(NOT TARGET GTest::gtest_main)
    list(APPEND tessel_missing_packages libgtest-dev)
  endif()
  if(NOT TARGET GTest::gmock)
    list(APPEND tessel_missing_packages libgmock-dev)
  endif()
  if(tessel_missing_packages)
    list(APPEND tessel_options_off -DTESSEL_BUILD_TESTS=OFF)
  endif()
endif()
if(TESSEL_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  if(NOT TARGET benchmark::benchmark)
    list(APPEND tessel_missing_packages libbenchmark-dev)
    list(APPEND tessel_options_off -DTESSEL_BUILD_BENCHMARKS=OFF)
  endif()
endif()
if(tessel_missing_packages)
  list(JOIN tessel_missing_packages " " packages)
  list(JOIN tessel_options_off " " options)
  message(FATAL_ERROR
          "missing packages: ${packages}. Install them (as root: apt-get install -y ${packages}), "
          "or configure with ${options} to build without what needs them.")
endif()
