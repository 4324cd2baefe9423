#!/usr/bin/env bash
# Writes a standalone CMake project with one test program of many small tests, the shape of a
# large suite, for flatland or GoogleTest:
#
#   generate_scale_suite.sh <framework flatland|gtest> <tests> <dir>
#
# <dir> gets 50 sources, tests_<f>.cpp, with the tests spread evenly (the first files take one
# more when the count does not divide), each test with three equality checks that end the test
# on failure; and a CMakeLists.txt that builds them into one program, scale_tests, and registers
# its tests with the framework's discovery after every link:
#   flatland  find_package(flatland CONFIG COMPONENTS harness), flatland::harness_main and
#             flatland_discover_tests (configure with CMAKE_PREFIX_PATH naming an install prefix)
#   gtest     find_package(GTest), GTest::gtest_main and gtest_discover_tests
# The cache variable SCALE_DISCOVERY picks the discovery: "plain" (the default), "properties"
# (every test also gets LABELS unit and TIMEOUT 60) or "none" (the program alone, to time the
# link without the discovery). Reconfiguring the same build tree switches it without compiling
# again. Needs only bash and awk.
set -euo pipefail

usage() {
    echo "usage: $0 <framework flatland|gtest> <tests> <dir>" >&2
    exit 2
}

[[ $# -eq 3 ]] || usage
framework=$1 tests=$2 dir=$3
[[ $framework == flatland || $framework == gtest ]] || usage
[[ $tests =~ ^[1-9][0-9]*$ ]] || usage
files=50

mkdir -p "$dir"
rm -f "$dir"/tests_*.cpp

# Test n starts from a value of its own, so that the programs hold as many distinct checks as
# tests, not one folded copy.
awk -v framework="$framework" -v tests="$tests" -v files="$files" -v dir="$dir" 'BEGIN {
    first = 0
    for (f = 0; f < files; ++f) {
        count = int(tests / files) + (f < tests % files ? 1 : 0)
        out = sprintf("%s/tests_%d.cpp", dir, f)
        if (framework == "flatland") {
            print "#include <flatland/check.hpp>" > out
            print "#include <flatland/harness.hpp>" > out
            printf "\nnamespace scale::file_%d {\n", f > out
        } else {
            print "#include <gtest/gtest.h>" > out
        }
        for (t = first; t < first + count; ++t) {
            print "" > out
            if (framework == "flatland") {
                printf "FLATLAND_TEST(test_%d) {\n", t > out
            } else {
                printf "TEST(file_%d, test_%d) {\n", f, t > out
            }
            printf "    int value = %d;\n", t > out
            for (c = 0; c < 3; ++c) {
                macro = framework == "flatland" ? "FLATLAND_ASSERT_EQ" : "ASSERT_EQ"
                printf "    %s(value + %d, %d);\n", macro, c, t + c > out
            }
            print "}" > out
        }
        if (framework == "flatland") {
            printf "\n}  // namespace scale::file_%d\n", f > out
        }
        close(out)
        first += count
    }
}'

{
    cat <<'CMAKE'
# A generated suite of many small tests in one program (bench/scale/generate_scale_suite.sh).
cmake_minimum_required(VERSION 3.25)
project(scale_suite LANGUAGES CXX)

set(SCALE_DISCOVERY plain CACHE STRING "Test discovery after the link: plain, properties or none")
set_property(CACHE SCALE_DISCOVERY PROPERTY STRINGS plain properties none)
if(NOT SCALE_DISCOVERY MATCHES "^(plain|properties|none)$")
    message(FATAL_ERROR "SCALE_DISCOVERY is '${SCALE_DISCOVERY}', should be plain, properties or none")
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests_*.cpp)
add_executable(scale_tests ${sources})

enable_testing()
set(scale_properties "")
if(SCALE_DISCOVERY STREQUAL "properties")
    set(scale_properties PROPERTIES LABELS unit TIMEOUT 60)
endif()
CMAKE
    if [[ $framework == flatland ]]; then
        cat <<'CMAKE'

find_package(flatland CONFIG REQUIRED COMPONENTS harness)
target_link_libraries(scale_tests PRIVATE flatland::harness_main)
if(NOT SCALE_DISCOVERY STREQUAL "none")
    flatland_discover_tests(scale_tests ${scale_properties})
endif()
CMAKE
    else
        cat <<'CMAKE'

find_package(GTest REQUIRED)
include(GoogleTest)
target_link_libraries(scale_tests PRIVATE GTest::gtest_main)
if(NOT SCALE_DISCOVERY STREQUAL "none")
    gtest_discover_tests(scale_tests ${scale_properties})
endif()
CMAKE
    fi
} >"$dir/CMakeLists.txt"
