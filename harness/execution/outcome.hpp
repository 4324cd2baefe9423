#pragma once

// The judgement of one test and the record that execution hands to the report.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <flatland/bencher.hpp>
#include <flatland/location.hpp>
#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"

namespace flatland::harness::detail {

struct TestOutcome {
    enum Kind {
        Ok,
        Failed,
        FailedWithMessage,
        Ignored,
        AllowedFailure,
        Benchmark,
        TimeLimitExceeded
    };
    Kind kind = Ok;
    std::string message;   // FailedWithMessage only
    BenchFigures figures;  // Benchmark only
};

// How a test's function ended.
struct TestEnding {
    bool returned_normally = true;
    // The failure's message when it carried text (failed checks and std::exception::what()).
    std::optional<std::string> failure_text;
    // For a failure that carried no text: the demangled type of what was thrown.
    std::string payload_type;
    // Where the failed check that decided failure_text is written; none for anything else.
    std::optional<core::Location> failure_location{};
};

struct FinishedTest {
    TestDescriptor descriptor;
    TestOutcome outcome;
    std::optional<std::chrono::nanoseconds> duration{};  // only with time options
    std::string output{};                                // captured bytes; empty without capture
    // Always measured, for reports that give every test's time whatever the options say.
    std::chrono::nanoseconds elapsed{};
    // The text of the failure that ended the test, when it ended by one that carried text.
    std::optional<std::string> failure_text{};
    // Where that failure's check is written, when a check decided it.
    std::optional<core::Location> failure_location{};
    // The attempts before this one, oldest first, each a failure, when retries ran the test
    // again; this one is the last. Empty when the first attempt was the only one.
    std::vector<FinishedTest> failed_attempts{};

    // The test failed, in a way a retry may mend.
    bool failed() const noexcept {
        return outcome.kind == TestOutcome::Failed ||
               outcome.kind == TestOutcome::FailedWithMessage ||
               outcome.kind == TestOutcome::TimeLimitExceeded;
    }
    // Which attempt this result is, from 1.
    std::size_t attempt() const noexcept { return failed_attempts.size() + 1; }
};

TestOutcome judge_outcome(const TestDescriptor& test, const TestEnding& ending,
                          const std::optional<TimeOptions>& time_options,
                          std::optional<std::chrono::nanoseconds> duration);

}  // namespace flatland::harness::detail
