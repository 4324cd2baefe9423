/*
 * Checks the verdict on a finished test, which judge_outcome derives from the test's descriptor,
 * the way it ended, and optionally time limits and a measured duration. Small helpers build
 * endings and descriptors, and tables of cases feed them through the function. The first test
 * leaves time out so that the expected failure alone decides, the second varies only time for
 * tests that returned, and the last combines both to show which takes precedence.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {
namespace {

using namespace std::chrono_literals;

// The default ending stands for a test that ran to its end without failing.
TestEnding returned() {
    return TestEnding{};
}
// The empty last member is the payload's type name, which matters only when there is no text.
TestEnding failed_with_text(std::string text) {
    return TestEnding{false, std::move(text), {}};
}
// The text is nullopt rather than an empty string, so the judge can tell a payload without text
// from one whose text is empty. The type name then appears in the message, as `fixture::Oddity`
// does below.
TestEnding failed_without_text(std::string type) {
    return TestEnding{false, std::nullopt, std::move(type)};
}

// With the mode NotExpected or Any the message plays no part, so it may be left empty. The failure
// allowance is independent of the mode, and the table below pairs it with each one.
TestDescriptor expecting(ExpectedFailure::Mode mode, std::string_view message = {},
                         bool failure_allowed = false) {
    TestDescriptor test;
    test.name = "suite::case";
    test.expected_failure = ExpectedFailure{mode, message};
    test.failure_allowed = failure_allowed;
    return test;
}

// An empty message is an expectation too: it is compared in every case, so an outcome that should
// carry no explanation fails the test if it has one.
struct ExpectationCase {
    const char* label;
    TestDescriptor test;
    TestEnding ending;
    TestOutcome::Kind kind;
    std::string message;
};

// The two expecting modes treat a test that returned differently. Under Any it is a failure with a
// message, which an allowance does not soften; under WithMessage it is a plain failure without a
// message, which an allowance turns into AllowedFailure. Text is matched as a case-sensitive
// substring, so an empty expectation accepts any text, and quotes, backslashes and newlines are
// escaped in the message.
TEST(JudgeOutcome, AppliesEveryExpectationRule) {
    using E = ExpectedFailure;
    const std::vector<ExpectationCase> cases = {
        {"not expected, returned", expecting(E::NotExpected), returned(), TestOutcome::Ok, ""},
        {"not expected, failed", expecting(E::NotExpected), failed_with_text("x"),
         TestOutcome::Failed, ""},
        {"not expected, failed, allowed", expecting(E::NotExpected, {}, true),
         failed_with_text("x"), TestOutcome::AllowedFailure, ""},
        {"not expected, non-text payload", expecting(E::NotExpected), failed_without_text("Oddity"),
         TestOutcome::Failed, ""},
        {"any, failed", expecting(E::Any), failed_with_text("whatever"), TestOutcome::Ok, ""},
        {"any, non-text payload", expecting(E::Any), failed_without_text("int"), TestOutcome::Ok,
         ""},
        {"any, returned", expecting(E::Any), returned(), TestOutcome::FailedWithMessage,
         "test did not panic as expected"},
        // Allowed failure does not soften a test that did not fail when it had to.
        {"any, returned, allowed", expecting(E::Any, {}, true), returned(),
         TestOutcome::FailedWithMessage, "test did not panic as expected"},
        {"message, contained", expecting(E::WithMessage, "out of range"),
         failed_with_text("index out of range: 7"), TestOutcome::Ok, ""},
        {"message, equal", expecting(E::WithMessage, "exact"), failed_with_text("exact"),
         TestOutcome::Ok, ""},
        {"message, empty expectation", expecting(E::WithMessage, ""), failed_with_text("any"),
         TestOutcome::Ok, ""},
        {"message, case differs", expecting(E::WithMessage, "Range"), failed_with_text("range"),
         TestOutcome::FailedWithMessage,
         "panic did not contain expected string\n"
         "      panic message: `\"range\"`,\n"
         " expected substring: `\"Range\"`"},
        {"message, quoted forms", expecting(E::WithMessage, "say \"hi\""),
         failed_with_text("it's a\\b\nc"), TestOutcome::FailedWithMessage,
         "panic did not contain expected string\n"
         "      panic message: `\"it\\'s a\\\\b\\nc\"`,\n"
         " expected substring: `\"say \\\"hi\\\"\"`"},
        {"message, mismatch, allowed", expecting(E::WithMessage, "zzz", true),
         failed_with_text("abc"), TestOutcome::AllowedFailure, ""},
        {"message, non-text payload", expecting(E::WithMessage, "boom"),
         failed_without_text("fixture::Oddity"), TestOutcome::FailedWithMessage,
         "expected panic with string value,\n"
         " found non-string value: `fixture::Oddity`\n"
         "     expected substring: `\"boom\"`"},
        {"message, non-text payload, allowed", expecting(E::WithMessage, "boom", true),
         failed_without_text("int"), TestOutcome::AllowedFailure, ""},
        {"message, returned", expecting(E::WithMessage, "boom"), returned(), TestOutcome::Failed,
         ""},
        {"message, returned, allowed", expecting(E::WithMessage, "boom", true), returned(),
         TestOutcome::AllowedFailure, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // With neither time options nor a duration, no time limit can change the verdict.
        const TestOutcome outcome = judge_outcome(c.test, c.ending, std::nullopt, std::nullopt);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
    }
}

struct TimeCase {
    const char* label;
    TestKind kind;
    bool enforce;
    std::optional<std::chrono::nanoseconds> duration;
    TestOutcome::Kind expected;
};

// The second value of each pair is the critical limit, and reaching it already counts as exceeding
// it: for unit tests 20 ms - 1 ns passes and 20 ms does not. The first value only warns, so 15 ms,
// between 10 and 20, is still Ok.
TEST(JudgeOutcome, EnforcesTheCriticalTimeOfTheTestKind) {
    // Each kind gets its own values so that a mix-up shows: an integration test of 39 ms would
    // fail under the unit limit of 20 ms, and one of 40 ms would pass under the documentation
    // limit of 60 ms.
    TimeOptions limits;
    limits.unit = {10ms, 20ms};
    limits.integration = {30ms, 40ms};
    limits.documentation = {50ms, 60ms};
    const std::vector<TimeCase> cases = {
        {"unit just below", TestKind::Unit, true, 20ms - 1ns, TestOutcome::Ok},
        {"unit at critical", TestKind::Unit, true, 20ms, TestOutcome::TimeLimitExceeded},
        {"unit past warn only", TestKind::Unit, true, 15ms, TestOutcome::Ok},
        {"integration at critical", TestKind::Integration, true, 40ms,
         TestOutcome::TimeLimitExceeded},
        {"integration below", TestKind::Integration, true, 39ms, TestOutcome::Ok},
        {"documentation at critical", TestKind::Documentation, true, 60ms,
         TestOutcome::TimeLimitExceeded},
        {"unknown uses 120 s", TestKind::Unknown, true, 119s, TestOutcome::Ok},
        {"unknown at 120 s", TestKind::Unknown, true, 120s, TestOutcome::TimeLimitExceeded},
        {"not enforced", TestKind::Unit, false, 10s, TestOutcome::Ok},
        {"no duration", TestKind::Unit, true, std::nullopt, TestOutcome::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestDescriptor test;
        test.kind = c.kind;
        // A fresh copy for each case keeps its enforcement flag from reaching the next one.
        TimeOptions options = limits;
        options.enforce_limits = c.enforce;
        EXPECT_EQ(judge_outcome(test, returned(), options, c.duration).kind, c.expected);
    }
}

TEST(JudgeOutcome, AnOutcomeOtherThanOkIsFinalWhateverTheTime) {
    TimeOptions options;
    options.enforce_limits = true;
    // The last expectation below shows that an hour is over the limit for these descriptors, so
    // the other three keep their kinds despite the time, not for want of a limit.
    const auto expect_kind = [&](const TestDescriptor& test, const TestEnding& ending,
                                 TestOutcome::Kind kind) {
        EXPECT_EQ(judge_outcome(test, ending, options, std::chrono::hours(1)).kind, kind);
    };
    expect_kind(expecting(ExpectedFailure::NotExpected), failed_with_text("x"),
                TestOutcome::Failed);
    expect_kind(expecting(ExpectedFailure::NotExpected, {}, true), failed_with_text("x"),
                TestOutcome::AllowedFailure);
    expect_kind(expecting(ExpectedFailure::Any), returned(), TestOutcome::FailedWithMessage);
    // A test that met its expected failure is still held to the limit.
    expect_kind(expecting(ExpectedFailure::Any), failed_with_text("x"),
                TestOutcome::TimeLimitExceeded);
}

}  // namespace
}  // namespace flatland::harness::detail
