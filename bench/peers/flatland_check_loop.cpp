// peers-flatland-checks: the check loop with FLATLAND_EXPECT_EQ, bare and in a context.

#include <cstdint>

#include <flatland/check.hpp>
#include <flatland/context.hpp>
#include <flatland/test_registration.hpp>

#include "check_loop.hpp"

namespace peers {

FLATLAND_TEST(checks) {
    flatland::bench::run_check_loop(
        "flatland", [](std::int64_t left, std::int64_t right) { FLATLAND_EXPECT_EQ(left, right); });
}

FLATLAND_TEST(checks_in_context) {
    flatland::bench::run_check_loop("flatland_context", [](std::int64_t left, std::int64_t right) {
        FLATLAND_CONTEXT("left ", left);
        FLATLAND_EXPECT_EQ(left, right);
    });
}

}  // namespace peers
