// peers-catch2-checks: the check loop with Catch2's CHECK, bare and under INFO.

#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
#include <cstdint>

#include "check_loop.hpp"

TEST_CASE("peers checks") {
    flatland::bench::run_check_loop(
        "catch2", [](std::int64_t left, std::int64_t right) { CHECK(left == right); });
}

TEST_CASE("peers checks in context") {
    flatland::bench::run_check_loop("catch2_context", [](std::int64_t left, std::int64_t right) {
        INFO("left " << left);
        CHECK(left == right);
    });
}
