/*
 * Renders the report's pieces as strings and keeps no state between calls. A testcase begins as a
 * start tag left open by testcase_start; junit_testcase then either closes it as an empty element
 * or passes it to testcase_with_child, which adds one child and the end tag. Attribute values and
 * element text are escaped on the way in, while tag and attribute names are written as given.
 */
#include "runner/report/junit_xml.hpp"

#include "runner/report/xml_text.hpp"

namespace flatland::harness::detail {
namespace {

constexpr std::string_view testcase_indent = "    ";
constexpr std::string_view child_indent = "      ";

// Expects an unescaped value, as escaping happens here; a value escaped beforehand would be
// escaped twice. The leading space separates it from whatever precedes it in the tag.
void append_attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_xml_attribute(out, value);
    out += '"';
}

void append_counts(std::string& out, const JunitCounts& counts, std::chrono::nanoseconds time) {
    append_attribute(out, "tests", std::to_string(counts.tests));
    append_attribute(out, "failures", std::to_string(counts.failures));
    append_attribute(out, "errors", std::to_string(counts.errors));
    append_attribute(out, "skipped", std::to_string(counts.skipped));
    append_attribute(out, "time", junit_seconds(time));
}

// "<testcase classname=".." name=".." time=".."" without the end of the start tag.
std::string testcase_start(std::string_view test_name, std::chrono::nanoseconds time) {
    const JunitName parts = junit_name(test_name);
    std::string out(testcase_indent);
    out += "<testcase";
    append_attribute(out, "classname", parts.classname);
    append_attribute(out, "name", parts.name);
    append_attribute(out, "time", junit_seconds(time));
    return out;
}

// A child element of a testcase on a line of its own: <tag message="..">text</tag>, or an
// empty-element tag when there is no text. The text keeps its bytes exactly, so it is not
// indented.
void append_child(std::string& out, std::string_view tag, const std::string* message,
                  std::string_view text) {
    out += child_indent;
    out += '<';
    out += tag;
    // A null message leaves the attribute out, while a pointer to an empty string still writes
    // message="".
    if (message != nullptr) {
        append_attribute(out, "message", *message);
    }
    if (text.empty()) {
        out += "/>\n";
        return;
    }
    out += '>';
    append_xml_text(out, text);
    out += "</";
    out += tag;
    out += ">\n";
}

// `start` must still lack the end of its start tag, which the first append supplies. It is taken
// by value so that callers can move their string in and have it extended.
std::string testcase_with_child(std::string start, std::string_view tag, const std::string* message,
                                std::string_view text) {
    start += ">\n";
    append_child(start, tag, message, text);
    start += testcase_indent;
    start += "</testcase>\n";
    return start;
}

}  // namespace

void JunitCounts::count(TestOutcome::Kind kind) noexcept {
    // Every outcome counts as a test, skipped and failed ones included. `errors` is not touched
    // here, because no outcome kind stands for an unfinished test.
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
        // These kinds are listed rather than left to a default, so that a compiler warning about
        // unhandled enumerators can point here when a kind is added.
        case TestOutcome::Ok:
        case TestOutcome::AllowedFailure:
        case TestOutcome::Benchmark:
            break;
    }
}

JunitName junit_name(std::string_view test_name) noexcept {
    // For "a::b::c" the last separator is at 4, so the class is the first four characters and the
    // name starts at 6. Both views point into `test_name` and must not outlive its characters.
    const std::size_t separator = test_name.rfind("::");
    if (separator == std::string_view::npos) {
        return {{}, test_name};
    }
    return {test_name.substr(0, separator), test_name.substr(separator + 2)};
}

std::string junit_seconds(std::chrono::nanoseconds duration) {
    // Adding half a millisecond before the truncating division rounds to nearest: 3'500'000 ns
    // becomes 4 ms, 3'499'999 ns becomes 3 ms.
    const auto milliseconds = (duration.count() + 500'000) / 1'000'000;
    std::string fraction = std::to_string(milliseconds % 1000);
    // Restores the leading zeros that to_string drops: 1004 ms leaves "4", which is padded to
    // "004" and gives "1.004".
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(milliseconds / 1000) + "." + fraction;
}

std::string junit_head(std::string_view suite_name, const JunitCounts& counts,
                       std::chrono::nanoseconds time) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";
    append_counts(out, counts, time);
    out += ">\n  <testsuite";
    append_attribute(out, "name", suite_name);
    append_counts(out, counts, time);
    out += ">\n";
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
        // Failed ends up here. So would the passing and ignored kinds, but junit_testcase asks for
        // a message only for the three failing ones.
        default:
            return result.failure_text.value_or("test failed");
    }
}

std::string junit_testcase(const FinishedTest& result, bool show_output) {
    std::string start = testcase_start(result.descriptor.name, result.elapsed);
    const std::string_view output = result.output;
    switch (result.outcome.kind) {
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
        case TestOutcome::TimeLimitExceeded: {
            // A named local, because testcase_with_child takes the message by pointer.
            const std::string message = junit_failure_message(result);
            return testcase_with_child(std::move(start), "failure", &message, output);
        }
        case TestOutcome::Ignored:
            // The empty text makes this an empty-element tag; any captured output is left out.
            return testcase_with_child(std::move(start), "skipped", nullptr, {});
        // Written whatever `show_output` says, since the first line is what tells this test from
        // an ordinary pass.
        case TestOutcome::AllowedFailure:
            return testcase_with_child(std::move(start), "system-out", nullptr,
                                       "failed (allowed)\n" + result.output);
        case TestOutcome::Ok:
        case TestOutcome::Benchmark:
            break;
    }
    // Without the emptiness test, a silent test would get a needless empty <system-out/> child.
    if (show_output && !output.empty()) {
        return testcase_with_child(std::move(start), "system-out", nullptr, output);
    }
    start += "/>\n";
    return start;
}

std::string junit_error_testcase(std::string_view test_name, std::string_view message,
                                 std::string_view output, std::chrono::nanoseconds time) {
    const std::string text(message);
    return testcase_with_child(testcase_start(test_name, time), "error", &text, output);
}

}  // namespace flatland::harness::detail
