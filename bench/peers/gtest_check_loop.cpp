// peers-gtest-checks: the check loop with GoogleTest's EXPECT_EQ, bare and under SCOPED_TRACE.

#include <gtest/gtest.h>

#include <cstdint>

#include "check_loop.hpp"

TEST(peers, checks) {
    flatland::bench::run_check_loop(
        "gtest", [](std::int64_t left, std::int64_t right) { EXPECT_EQ(left, right); });
}

TEST(peers, checks_in_context) {
    flatland::bench::run_check_loop("gtest_context", [](std::int64_t left, std::int64_t right) {
        SCOPED_TRACE(testing::Message() << "left " << left);
        EXPECT_EQ(left, right);
    });
}
