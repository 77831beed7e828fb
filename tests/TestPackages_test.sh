#!/usr/bin/env bash
# Configuring a build whose test or benchmark packages cannot be found stops at
# once, with one message that names the Debian packages to install.
#
# Usage: TestPackages_test.sh CMAKE GENERATOR MAKE_PROGRAM CXX_COMPILER SOURCE_DIR GTEST_DIR
set -uo pipefail

cmake=$1 generator=$2 make_program=$3 cxx=$4 source=$5
gtest_dir=$(realpath "$6")
source "$(dirname "${BASH_SOURCE[0]}")/ShellTest.sh"

# configure EXPECTED ARG...: configures a fresh build with the tests and the
# ARGs, which must fail with the one message EXPECTED, its blanks and line
# breaks aside.
configure() {
  local expected=$1 build output errors message
  shift
  build=$(mktemp -d "$scratch/build.XXXX")
  output=$("$cmake" -S "$source" -B "$build" -G "$generator" -DTESSEL_BUILD_TESTS=ON \
    "-DCMAKE_CXX_COMPILER=$cxx" "-DCMAKE_MAKE_PROGRAM=$make_program" "$@" 2>&1) &&
    fail "configured with $*"
  errors=$(grep -c '^CMake Error' <<<"$output")
  ((errors == 1)) || fail "$errors errors with $*:"$'\n'"$output"
  message=$(sed -n '/^CMake Error/,/^Call Stack/{//!p}' <<<"$output" | tr -s ' \n' '  ')
  [[ $message == " $expected " ]] || fail "with $*:"$'\n'"$output"
}

# Every prefix of the system out of sight, so that nothing is found, not even
# the compiler and the build program, which are named.
configure "missing packages: libgtest-dev libgmock-dev libbenchmark-dev. Install them (as root: \
apt-get install -y libgtest-dev libgmock-dev libbenchmark-dev), or configure with \
-DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCHMARKS=OFF to build without what needs them." \
  -DTESSEL_BUILD_BENCHMARKS=ON "-DCMAKE_IGNORE_PREFIX_PATH=/usr;/;/usr/local"

# A prefix that holds GoogleTest's package without GoogleMock's, as
# libgtest-dev does without libgmock-dev, and is searched before the system.
if [[ -f $gtest_dir/GMockTargets.cmake ]]; then
  system=$(realpath "$gtest_dir/../../../..")
  libdir=$(realpath "$gtest_dir/../..")
  fake=$scratch/prefix
  mkdir -p "$fake/${gtest_dir#"$system"/}"
  cp "$gtest_dir"/GTest*.cmake "$fake/${gtest_dir#"$system"/}/"
  ln -s "$libdir"/libgtest* "$fake/${libdir#"$system"/}/"
  ln -s "$system/include" "$fake/include"
  configure "missing packages: libgmock-dev. Install them (as root: apt-get install -y \
libgmock-dev), or configure with -DTESSEL_BUILD_TESTS=OFF to build without what needs them." \
    "-DCMAKE_PREFIX_PATH=$fake"
else
  fail "GTest_DIR $gtest_dir has no GMockTargets.cmake, as Debian's libgmock-dev installs it"
fi

finish "configuring names the missing packages"
