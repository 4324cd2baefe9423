/*
 * Turns the way a test ended into its outcome: first whether the ending fits the expected failure,
 * then, for a test that passed, whether it took too long. judge_outcome leaves the first step to
 * judge_expectation and returns anything but Ok unchanged, so a time limit never hides a failure.
 * The message helpers serve the case where a test failed, but not with the expected text. No state
 * is kept between calls.
 */
#include <string>

#include <flatland/text_form.hpp>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {
namespace {

TestOutcome failed_with(std::string message) {
    return TestOutcome{TestOutcome::FailedWithMessage, std::move(message), {}};
}

std::string missing_substring_message(std::string_view failure_text, std::string_view expected) {
    std::string message = "panic did not contain expected string\n      panic message: `";
    core::append_quoted(message, failure_text);
    message += "`,\n expected substring: `";
    core::append_quoted(message, expected);
    message += '`';
    return message;
}

std::string non_text_payload_message(std::string_view payload_type, std::string_view expected) {
    std::string message = "expected panic with string value,\n found non-string value: `";
    message += payload_type;
    message += "`\n     expected substring: `";
    core::append_quoted(message, expected);
    message += '`';
    return message;
}

TestOutcome judge_expectation(const TestDescriptor& test, const TestEnding& ending) {
    const ExpectedFailure& expected = test.expected_failure;
    // The result for a missed expectation that gets no message of its own; failure_allowed decides
    // whether it counts as a failure.
    TestOutcome not_met{
        test.failure_allowed ? TestOutcome::AllowedFailure : TestOutcome::Failed, {}, {}};
    if (ending.returned_normally) {
        switch (expected.mode) {
            case ExpectedFailure::NotExpected:
                return TestOutcome{};
            case ExpectedFailure::Any:
                return failed_with("test did not panic as expected");
            case ExpectedFailure::WithMessage:
                return not_met;
        }
    }
    switch (expected.mode) {
        case ExpectedFailure::NotExpected:
            return not_met;
        case ExpectedFailure::Any:
            return TestOutcome{};
        case ExpectedFailure::WithMessage:
            break;
    }
    // A case-sensitive substring search: expecting "range" accepts "index out of range". An empty
    // expected message matches any text, but a failure that carried no text does not match.
    if (ending.failure_text && ending.failure_text->find(expected.message) != std::string::npos) {
        return TestOutcome{};
    }
    if (test.failure_allowed) {
        return not_met;
    }
    if (ending.failure_text) {
        return failed_with(missing_substring_message(*ending.failure_text, expected.message));
    }
    return failed_with(non_text_payload_message(ending.payload_type, expected.message));
}

}  // namespace

TestOutcome judge_outcome(const TestDescriptor& test, const TestEnding& ending,
                          const std::optional<TimeOptions>& time_options,
                          std::optional<std::chrono::nanoseconds> duration) {
    TestOutcome outcome = judge_expectation(test, ending);
    if (outcome.kind != TestOutcome::Ok) {
        return outcome;
    }
    // The limit is inclusive: with a critical threshold of 500 ms, a test that took exactly 500 ms
    // exceeds it. Without a measured duration the outcome stays Ok.
    if (time_options && time_options->enforce_limits && duration &&
        *duration >= time_options->threshold_for(test.kind).critical) {
        outcome.kind = TestOutcome::TimeLimitExceeded;
    }
    return outcome;
}

}  // namespace flatland::harness::detail
