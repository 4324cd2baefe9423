// How many tests may run at once.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <thread>

#include "cli_test_support.hpp"
#include "support/capture_failure.hpp"

namespace flatland::harness::detail::testing {
namespace {

// Fixture for reading worker_count's failures as text. When no check fails, failure_message gives
// "<no failure>", so a comparison with an expected message fails readably.
class WorkerCount : public CleanEnvironmentTest {
  protected:
    static std::string failure_message(const RunOptions& options) {
        const auto failure = flatland::testing::capture_failure([&] { worker_count(options); });
        return failure ? failure->message : "<no failure>";
    }
};

// The variable holds text that would fail the check, so getting 1 shows that it is not validated
// once the option is set.
TEST_F(WorkerCount, OptionWinsOverTheVariable) {
    ScopedVariable variable(test_threads_variable, "not a number");
    RunOptions options;
    options.test_threads = 1;
    EXPECT_EQ(worker_count(options), 1u);
}

TEST_F(WorkerCount, VariableIsReadOnEveryCall) {
    RunOptions options;
    {
        ScopedVariable variable(test_threads_variable, "+5");
        EXPECT_EQ(worker_count(options), 5u);
    }
    // A second value in the same process gives 2, not the earlier 5, so no result is cached
    // between calls.
    ScopedVariable variable(test_threads_variable, "2");
    EXPECT_EQ(worker_count(options), 2u);
}

TEST_F(WorkerCount, WithoutOptionOrVariableUsesTheProcessors) {
    // hardware_concurrency may return 0 when the count is unknown; one worker is then expected.
    const std::uint64_t expected = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(worker_count(RunOptions{}), expected);
    // A lone 0xFF byte is not valid UTF-8 and counts as if the variable were unset.
    ScopedVariable not_text(test_threads_variable, "\xFF");
    EXPECT_EQ(worker_count(RunOptions{}), expected);
}

TEST_F(WorkerCount, InvalidVariableIsAFailedCheck) {
    // The long number is 2^64, one more than 64 bits hold.
    for (const char* value : {"0", "", "+", "-1", "two", "18446744073709551616", " 3"}) {
        ScopedVariable variable(test_threads_variable, value);
        EXPECT_EQ(failure_message(RunOptions{}), std::string("FLATLAND_TEST_THREADS is `") + value +
                                                     "`, should be a positive integer.");
    }
}


}  // namespace
}  // namespace flatland::harness::detail::testing
