/*
 * Sorts each finished result into the run's tally and builds the text that the closing sections
 * later show. count() raises one counter per result and, for a failure, stores the text of
 * failure_section_text, which joins the attempts of a retried test.
 */
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

namespace {

std::string one_attempt_text(const FinishedTest& attempt) {
    if (attempt.outcome.kind == TestOutcome::FailedWithMessage) {
        return attempt.output + "note: " + attempt.outcome.message;
    }
    return attempt.output;
}

}  // namespace

// Meant for retried tests only, which is for the caller to ensure: an attempt() of 1 would read
// "(passed on attempt 1)".
std::string attempts_note(const FinishedTest& result) {
    return result.failed() ? " (" + std::to_string(result.attempt()) + " attempts)"
                           : " (passed on attempt " + std::to_string(result.attempt()) + ")";
}

std::string failure_section_text(const FinishedTest& result) {
    if (result.failed_attempts.empty()) {
        return one_attempt_text(result);
    }
    const std::string of = " of " + std::to_string(result.attempt()) + ":\n";
    std::string text;
    const auto append_attempt = [&](std::size_t number, const FinishedTest& attempt) {
        // An output or message may end without a newline, and the next heading must start a line:
        // "a" then "b" gives "attempt 1 of 2:", "a", "attempt 2 of 2:", "b" on four lines.
        if (!text.empty() && !text.ends_with('\n')) {
            text += '\n';
        }
        text += "attempt " + std::to_string(number) + of + one_attempt_text(attempt);
    };
    for (std::size_t i = 0; i < result.failed_attempts.size(); ++i) {
        append_attempt(i + 1, result.failed_attempts[i]);
    }
    // The last attempt is the result itself, not an entry of failed_attempts.
    append_attempt(result.attempt(), result);
    return text;
}

void RunTally::count(const FinishedTest& result) {
    switch (result.outcome.kind) {
        case TestOutcome::Ok:
            ++passed;
            if (show_output) {
                successes.push_back({result.descriptor, result.output});
            }
            break;
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
            ++failed;
            failures.push_back({result.descriptor, failure_section_text(result)});
            break;
        case TestOutcome::Ignored:
            ++ignored;
            break;
        case TestOutcome::AllowedFailure:
            ++allowed_fail;
            break;
        case TestOutcome::Benchmark:
            ++measured;
            break;
        case TestOutcome::TimeLimitExceeded:
            // Also counted in failed, but listed apart, so failures can be empty while failed is
            // not 0.
            ++failed;
            time_failures.push_back({result.descriptor, failure_section_text(result)});
            break;
    }
}

}  // namespace flatland::harness::detail
