/*
 * Renders finished tests as <testcase> elements and supplies the head, the tail and the counts
 * around them. junit_testcase picks the path: a test with earlier failed attempts goes to
 * retried_testcase, the others are rendered by their outcome, and both paths build on the
 * appending templates in junit_detail. Nothing is kept between calls: JunitCounts belongs to the
 * caller, who passes each outcome to count. The head prints those totals, so it has to be rendered
 * after the last count even though it comes first in the document.
 */
#include "report/junit_xml.hpp"

namespace flatland::harness::detail {
namespace {

// A null `message` leaves the attribute out, while an empty one still writes message="". Empty
// `text` turns the child into <tag/>.
std::string testcase_with_child(std::string_view test_name, std::chrono::nanoseconds time,
                                std::string_view tag, const std::string_view* message,
                                std::string_view text) {
    std::string out;
    junit_detail::append_testcase_start(out, test_name, time);
    junit_detail::append_child_and_end(out, tag, message, text);
    return out;
}

// One earlier attempt of a retried test, the way CI servers read reruns:
// <tag message=".."><system-out>..</system-out></tag>, or an empty element without output.
void append_attempt(std::string& out, std::string_view tag, const FinishedTest& attempt) {
    out += junit_detail::child_indent;
    out += "<";
    out += tag;
    // The returned string is a temporary that lives to the end of this statement, so the view made
    // from it stays valid while it is escaped.
    junit_detail::append_attribute(out, "message", junit_failure_message(attempt));
    if (attempt.output.empty()) {
        out += "/>\n";
        return;
    }
    out += "><system-out>";
    append_xml(out, attempt.output, XmlPlace::Text);
    out += "</system-out></";
    out += tag;
    out += ">\n";
}

// A test that retries ran more than once. A passed one: a <flakyFailure> for each failed
// attempt. A failed one: the first attempt's <failure>, then a <rerunFailure> for each later one.
std::string retried_testcase(const FinishedTest& result, bool show_output) {
    std::string out;
    // This is the result's own elapsed time; the times of the earlier attempts are not written.
    junit_detail::append_testcase_start(out, result.descriptor.name, result.elapsed);
    out += ">\n";
    if (result.failed()) {
        // front() needs at least one earlier attempt, which junit_testcase checks before it calls
        // this function.
        const FinishedTest& first = result.failed_attempts.front();
        const std::string message = junit_failure_message(first);
        const std::string_view message_view = message;
        junit_detail::append_child(out, "failure", &message_view, first.output);
        for (std::size_t i = 1; i < result.failed_attempts.size(); ++i) {
            append_attempt(out, "rerunFailure", result.failed_attempts[i]);
        }
        // The final run is `result` itself and is not in failed_attempts. With two entries there,
        // a failed test gets <failure> from entry 0, then <rerunFailure> from entry 1 and from
        // `result`.
        append_attempt(out, "rerunFailure", result);
    } else {
        for (const FinishedTest& attempt : result.failed_attempts) {
            append_attempt(out, "flakyFailure", attempt);
        }
        // show_output governs just the output of the run that passed; the failed attempts above
        // carry theirs regardless.
        if (show_output && !result.output.empty()) {
            junit_detail::append_child(out, "system-out", nullptr, result.output);
        }
    }
    out += junit_detail::testcase_indent;
    out += "</testcase>\n";
    return out;
}

}  // namespace

// `errors` stays untouched, since none of these kinds means a test that did not finish.
void JunitCounts::count(TestOutcome::Kind kind) noexcept {
    ++tests;
    switch (kind) {
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
        case TestOutcome::TimeLimitExceeded:
            ++failures;
            break;
        case TestOutcome::Ignored:
            ++skipped;
            break;
        case TestOutcome::Ok:
        // An allowed failure adds to `tests` alone, in line with junit_testcase, which renders it
        // without a <failure>.
        case TestOutcome::AllowedFailure:
        case TestOutcome::Benchmark:
            break;
    }
}

// Both parts are views into `test_name`, so the caller's text must outlive the result.
JunitName junit_name(std::string_view test_name) noexcept {
    // The last "::" outside brackets: a test per type ends in a type's name, whose template
    // arguments may hold "::" of their own.
    std::size_t separator = std::string_view::npos;
    int depth = 0;
    for (std::size_t i = 0; i < test_name.size(); ++i) {
        switch (test_name[i]) {
            case '<':
            case '(':
            case '[':
            case '{':
                ++depth;
                break;
            case '>':
            case ')':
            case ']':
            case '}':
                // A closing bracket without an opening one leaves the depth at 0 instead of going
                // negative, so "x>::y" still splits into "x>" and "y". The kinds of brackets are
                // not matched against each other.
                depth = depth > 0 ? depth - 1 : 0;
                break;
            case ':':
                // The length check keeps the look at the next character in range. Later matches
                // overwrite earlier ones: in "a::t::pair<x::y, z>" the separator moves from 1 to
                // 4, and the "::" at 12 is passed over at depth 1.
                if (depth == 0 && i + 1 < test_name.size() && test_name[i + 1] == ':') {
                    separator = i;
                }
                break;
            default:
                break;
        }
    }
    if (separator == std::string_view::npos) {
        return {{}, test_name};
    }
    // A separator is recorded only with a second colon after it, so separator + 2 is at most the
    // size and substr cannot throw. "a::" gives the class "a" and an empty name.
    return {test_name.substr(0, separator), test_name.substr(separator + 2)};
}

std::string junit_seconds(std::chrono::nanoseconds duration) {
    std::string out;
    // Half a millisecond is added before the division: 1'499'999 ns becomes "0.001" and 1'500'000
    // ns "0.002". A negative duration counts as zero.
    junit_detail::append_seconds(out, duration);
    return out;
}

std::string junit_head(std::string_view suite_name, const JunitCounts& counts,
                       std::chrono::nanoseconds time) {
    std::string out;
    append_junit_head(out, suite_name, counts, time);
    return out;
}

std::string_view junit_tail() noexcept {
    return "  </testsuite>\n</testsuites>\n";
}

std::string junit_failure_message(const FinishedTest& result) {
    switch (result.outcome.kind) {
        case TestOutcome::FailedWithMessage:
            return result.outcome.message;
        case TestOutcome::TimeLimitExceeded:
            return "time limit exceeded";
        default:
            // A failure text that is present but empty is returned as it is; only an absent one
            // becomes "test failed".
            return result.failure_text.value_or("test failed");
    }
}

std::string junit_testcase(const FinishedTest& result, bool show_output) {
    const std::string_view name = result.descriptor.name;
    const std::string_view output = result.output;
    // This comes before the switch because the outcome describes the last run alone: a test that
    // passed on a retry would otherwise lose its <flakyFailure> elements.
    if (!result.failed_attempts.empty()) {
        return retried_testcase(result, show_output);
    }
    switch (result.outcome.kind) {
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
        case TestOutcome::TimeLimitExceeded: {
            const std::string message = junit_failure_message(result);
            // The child takes a pointer to a view, so both the string and the view need names that
            // last through the call.
            const std::string_view message_view = message;
            return testcase_with_child(name, result.elapsed, "failure", &message_view, output);
        }
        case TestOutcome::Ignored:
            return testcase_with_child(name, result.elapsed, "skipped", nullptr, {});
        case TestOutcome::AllowedFailure:
            // The captured output is written here whatever show_output says.
            return testcase_with_child(name, result.elapsed, "system-out", nullptr,
                                       "failed (allowed)\n" + result.output);
        case TestOutcome::Ok:
        case TestOutcome::Benchmark:
            break;
    }
    if (show_output && !output.empty()) {
        return testcase_with_child(name, result.elapsed, "system-out", nullptr, output);
    }
    std::string out;
    junit_detail::append_testcase_start(out, name, result.elapsed);
    // append_testcase_start leaves the start tag open, so this closes it as an element without
    // children.
    out += "/>\n";
    return out;
}

std::string junit_error_testcase(std::string_view test_name, std::string_view message,
                                 std::string_view output, std::chrono::nanoseconds time) {
    std::string out;
    append_junit_error_testcase(out, test_name, message, output, time);
    return out;
}

}  // namespace flatland::harness::detail
