#pragma once

// Runs a callable that must end in a failed check and asserts on the check's message and on
// where it points: the file, and the source text at its line and column.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/capture_failure.hpp"

namespace flatland::testing {

template <class Callable>
void expect_failure(Callable&& callable, const std::string& message, const std::string& file,
                    const std::string& source_prefix) {
    const auto failure = capture_failure(std::forward<Callable>(callable));
    ASSERT_TRUE(failure.has_value()) << "expected the failed check \"" << message << "\"";
    EXPECT_EQ(failure->message, message);
    EXPECT_EQ(failure->file, file);
    EXPECT_THAT(source_at(*failure), ::testing::StartsWith(source_prefix));
}

}  // namespace flatland::testing
