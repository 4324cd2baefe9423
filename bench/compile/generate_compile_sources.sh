#!/usr/bin/env bash
# Writes the compile-time benchmark's sources, the same tests for each framework:
#
#   generate_compile_sources.sh <out dir> [<files> <tests per file> <checks per test>]
#
# <out dir>/<framework>/ gets, for framework in flatland, gtest, catch2 and doctest:
#   header.cpp          the framework's header and one test with one check
#   fatal_<i>.cpp       <tests> tests of <checks> equality checks that end the test on failure
#   nonfatal_<i>.cpp    the same tests with checks that let the test go on
#   plain_<i>.cpp       the same tests without the checks: what the tests cost by themselves
#   main.cpp            Catch2 and doctest only: the TU that holds their runner and main()
# Defaults: 10 files x 50 tests x 20 checks. Needs only bash and awk.
set -euo pipefail

if [[ $# -ne 1 && $# -ne 4 ]]; then
    echo "usage: $0 <out dir> [<files> <tests per file> <checks per test>]" >&2
    exit 2
fi
out=$1
files=${2:-10}
tests=${3:-50}
checks=${4:-20}

# write_source <framework> <kind> <file index> <tests> <checks>: one source on standard output. Each
# test starts from a value the compiler sees, so that the checks' operands are ordinary
# expressions; the plain tests keep the value and drop the checks.
write_source() {
    awk -v framework="$1" -v kind="$2" -v file="$3" -v tests="$4" -v checks="$5" 'BEGIN {
        if (framework == "flatland") {
            print "#include <flatland/check.hpp>"
            print "#include <flatland/test_registration.hpp>"
            printf "\nnamespace compile_bench::file_%d {\n", file
        } else if (framework == "gtest") {
            print "#include <gtest/gtest.h>"
        } else if (framework == "catch2") {
            print "#include <catch2/catch.hpp>"
        } else {
            print "#include <doctest/doctest.h>"
        }
        for (t = 0; t < tests; ++t) {
            print ""
            if (framework == "flatland") {
                printf "FLATLAND_TEST(test_%d) {\n", t
            } else if (framework == "gtest") {
                printf "TEST(file_%d, test_%d) {\n", file, t
            } else {
                printf "TEST_CASE(\"file_%d test_%d\") {\n", file, t
            }
            printf "    int value = %d;\n", t
            if (kind == "plain") {
                print "    static_cast<void>(value);"
            }
            for (c = 0; c < checks && kind != "plain"; ++c) {
                left = sprintf("value + %d", c)
                right = t + c
                if (framework == "flatland") {
                    macro = kind == "fatal" ? "FLATLAND_ASSERT_EQ" : "FLATLAND_EXPECT_EQ"
                    printf "    %s(%s, %d);\n", macro, left, right
                } else if (framework == "gtest") {
                    macro = kind == "fatal" ? "ASSERT_EQ" : "EXPECT_EQ"
                    printf "    %s(%s, %d);\n", macro, left, right
                } else {
                    macro = kind == "fatal" ? "REQUIRE" : "CHECK"
                    printf "    %s(%s == %d);\n", macro, left, right
                }
            }
            print "}"
        }
        if (framework == "flatland") {
            printf "\n}  // namespace compile_bench::file_%d\n", file
        }
    }'
}

for framework in flatland gtest catch2 doctest; do
    mkdir -p "$out/$framework"
    write_source "$framework" fatal header 1 1 >"$out/$framework/header.cpp"
    for ((file = 0; file < files; ++file)); do
        for kind in fatal nonfatal plain; do
            write_source "$framework" "$kind" "$file" "$tests" "$checks" \
                >"$out/$framework/${kind}_$file.cpp"
        done
    done
done
printf '#define CATCH_CONFIG_MAIN\n#include <catch2/catch.hpp>\n' >"$out/catch2/main.cpp"
printf '#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n#include <doctest/doctest.h>\n' \
    >"$out/doctest/main.cpp"
