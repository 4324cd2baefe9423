// How many tests may run at once.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <thread>

#include "cli_test_support.hpp"
#include "support/capture_failure.hpp"

namespace flatland::harness::detail::testing {
namespace {

class WorkerCount : public CleanEnvironmentTest {
  protected:
    // Gives the message of the check that fails inside worker_count. When none fails it returns a
    // fixed text, so a missing failure shows as an ordinary mismatch.
    static std::string failure_message(const RunOptions& options) {
        const auto failure = flatland::testing::capture_failure([&] { worker_count(options); });
        return failure ? failure->message : "<no failure>";
    }
};

// The variable holds text that would fail the check if it were used, so a result of 1 shows that
// the option is taken without judging the variable.
TEST_F(WorkerCount, OptionWinsOverTheVariable) {
    ScopedVariable variable(test_threads_variable, "not a number");
    RunOptions options = options_from_environment();
    options.test_threads = 1;
    EXPECT_EQ(worker_count(options), 1u);
}

TEST_F(WorkerCount, VariableGivesTheCount) {
    ScopedVariable variable(test_threads_variable, "+5");
    EXPECT_EQ(worker_count(options_from_environment()), 5u);
}

TEST_F(WorkerCount, WithoutOptionOrVariableUsesTheProcessors) {
    // hardware_concurrency may return 0 when the number is not known; a run still needs one
    // worker.
    const std::uint64_t expected = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(worker_count(RunOptions{}), expected);
    // The byte 0xFF is not valid UTF-8, and such a value gives the same count as an unset
    // variable.
    ScopedVariable not_text(test_threads_variable, "\xFF");
    EXPECT_EQ(worker_count(options_from_environment()), expected);
}

TEST_F(WorkerCount, InvalidVariableIsAFailedCheck) {
    for (const char* value : {"0", "", "+", "-1", "two", "18446744073709551616", " 3"}) {
        ScopedVariable variable(test_threads_variable, value);
        EXPECT_EQ(
            failure_message(options_from_environment()),
            std::string("FLATLAND_TEST_THREADS is `") + value + "`, should be a positive integer.");
    }
}

}  // namespace
}  // namespace flatland::harness::detail::testing
