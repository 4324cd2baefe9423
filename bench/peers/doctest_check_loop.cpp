// peers-doctest-checks: the check loop with doctest's CHECK, bare and under INFO.

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <cstdint>

#include "check_loop.hpp"

TEST_CASE("peers checks") {
    flatland::bench::run_check_loop(
        "doctest", [](std::int64_t left, std::int64_t right) { CHECK(left == right); });
}

TEST_CASE("peers checks in context") {
    flatland::bench::run_check_loop("doctest_context", [](std::int64_t left, std::int64_t right) {
        INFO("left ", left);
        CHECK(left == right);
    });
}
