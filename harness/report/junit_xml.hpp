#pragma once

// The pieces of a JUnit XML report, rendered as text: the head with the counts, one <testcase>
// element per test, and the tail. A document is head + testcases + tail, so a report can render
// each test's element as soon as it finishes and the head only at the end, from the counts.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <testsuites tests=".." failures=".." errors=".." skipped=".." time="..">
//     <testsuite name="<program>" tests=".." failures=".." errors=".." skipped=".." time="..">
//       <testcase classname="a::b" name="c" time="0.004"/>
//       ...
//     </testsuite>
//   </testsuites>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "execution/outcome.hpp"
#include "report/xml_text.hpp"

namespace flatland::harness::detail {

struct JunitCounts {
    std::uint64_t tests = 0;
    std::uint64_t failures = 0;  // Failed, FailedWithMessage, TimeLimitExceeded
    std::uint64_t errors = 0;    // tests that did not finish (junit_error_testcase)
    std::uint64_t skipped = 0;   // Ignored

    // Counts one finished test with this outcome.
    void count(TestOutcome::Kind kind) noexcept;
};

// A test name split at its last "::" outside brackets: "a::b::c" is class "a::b", name "c",
// and "a::t::pair<x::y, z>" class "a::t"; a name without "::" has an empty class.
struct JunitName {
    std::string_view classname;
    std::string_view name;
};
JunitName junit_name(std::string_view test_name) noexcept;

// Seconds with exactly three decimals, rounded to the nearest millisecond: "0.004".
std::string junit_seconds(std::chrono::nanoseconds duration);

// The XML declaration, <testsuites> and the opening <testsuite>, each on a line of its own. The
// counts and the time appear on both. The appending forms write to any sink with
// append(std::string_view), the fixed buffer of a signal handler included: they do not allocate.
std::string junit_head(std::string_view suite_name, const JunitCounts& counts,
                       std::chrono::nanoseconds time);
template <class Sink>
void append_junit_head(Sink& out, std::string_view suite_name, const JunitCounts& counts,
                       std::chrono::nanoseconds time);

// The closing </testsuite> and </testsuites>.
std::string_view junit_tail() noexcept;

// The <failure> message of a test that counts as failed: the failure's text for a failed check
// (or "test failed" when the failure carried none), the outcome's message, or "time limit
// exceeded".
std::string junit_failure_message(const FinishedTest& result);

// The <testcase> element of a finished test, indented for its place in the document and ending
// with a line feed. Its time is `elapsed`.
// - failed, failed with a message, time limit exceeded: <failure message="..."> around the
//   captured output;
// - ignored: <skipped/>;
// - allowed failure: passed, with <system-out> saying "failed (allowed)" on its first line
//   and the captured output after it;
// - ok and benchmark: passed, with the captured output in <system-out> when `show_output` is
//   set and there is some;
// - retried (earlier attempts failed): passed with a <flakyFailure> for each failed attempt, or
//   failed with the first attempt's <failure> and a <rerunFailure> for each later one, each
//   with its message and its output in <system-out>.
std::string junit_testcase(const FinishedTest& result, bool show_output);

// The <testcase> element of a test that did not finish (the process ended while it ran): an
// <error message="..."> around what it had written.
std::string junit_error_testcase(std::string_view test_name, std::string_view message,
                                 std::string_view output, std::chrono::nanoseconds time);
template <class Sink>
void append_junit_error_testcase(Sink& out, std::string_view test_name, std::string_view message,
                                 std::string_view output, std::chrono::nanoseconds time);

namespace junit_detail {

constexpr std::string_view testcase_indent = "    ";
constexpr std::string_view child_indent = "      ";

template <class Sink>
void append_decimal(Sink& out, std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

template <class Sink>
void append_seconds(Sink& out, std::chrono::nanoseconds duration) {
    const auto nanoseconds =
        duration.count() < 0 ? 0 : static_cast<std::uint64_t>(duration.count());
    const std::uint64_t milliseconds = (nanoseconds + 500'000) / 1'000'000;
    append_decimal(out, milliseconds / 1000);
    const auto fraction = static_cast<unsigned>(milliseconds % 1000);
    const char digits[] = {'.', static_cast<char>('0' + fraction / 100),
                           static_cast<char>('0' + fraction / 10 % 10),
                           static_cast<char>('0' + fraction % 10)};
    out.append(std::string_view(digits, sizeof digits));
}

// ` name="value"`, the value escaped for an attribute.
template <class Sink>
void append_attribute(Sink& out, std::string_view name, std::string_view value) {
    out.append(" ");
    out.append(name);
    out.append("=\"");
    append_xml(out, value, XmlPlace::Attribute);
    out.append("\"");
}

template <class Sink>
void append_number_attribute(Sink& out, std::string_view name, std::uint64_t value) {
    out.append(" ");
    out.append(name);
    out.append("=\"");
    append_decimal(out, value);
    out.append("\"");
}

template <class Sink>
void append_time_attribute(Sink& out, std::chrono::nanoseconds time) {
    out.append(" time=\"");
    append_seconds(out, time);
    out.append("\"");
}

template <class Sink>
void append_counts(Sink& out, const JunitCounts& counts, std::chrono::nanoseconds time) {
    append_number_attribute(out, "tests", counts.tests);
    append_number_attribute(out, "failures", counts.failures);
    append_number_attribute(out, "errors", counts.errors);
    append_number_attribute(out, "skipped", counts.skipped);
    append_time_attribute(out, time);
}

// "<testcase classname=".." name=".." time=".."" without the end of the start tag.
template <class Sink>
void append_testcase_start(Sink& out, std::string_view test_name, std::chrono::nanoseconds time) {
    const JunitName parts = junit_name(test_name);
    out.append(testcase_indent);
    out.append("<testcase");
    append_attribute(out, "classname", parts.classname);
    append_attribute(out, "name", parts.name);
    append_time_attribute(out, time);
}

// A child element of a testcase on a line of its own: <tag message="..">text</tag>, or an
// empty-element tag when there is no text. The text keeps its bytes exactly, so it is not
// indented.
template <class Sink>
void append_child(Sink& out, std::string_view tag, const std::string_view* message,
                  std::string_view text) {
    out.append(child_indent);
    out.append("<");
    out.append(tag);
    if (message != nullptr) {
        append_attribute(out, "message", *message);
    }
    if (text.empty()) {
        out.append("/>\n");
    } else {
        out.append(">");
        append_xml(out, text, XmlPlace::Text);
        out.append("</");
        out.append(tag);
        out.append(">\n");
    }
}

// The end of a testcase's start tag, one child element, and the end of the testcase.
template <class Sink>
void append_child_and_end(Sink& out, std::string_view tag, const std::string_view* message,
                          std::string_view text) {
    out.append(">\n");
    append_child(out, tag, message, text);
    out.append(testcase_indent);
    out.append("</testcase>\n");
}

}  // namespace junit_detail

template <class Sink>
void append_junit_head(Sink& out, std::string_view suite_name, const JunitCounts& counts,
                       std::chrono::nanoseconds time) {
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites");
    junit_detail::append_counts(out, counts, time);
    out.append(">\n  <testsuite");
    junit_detail::append_attribute(out, "name", suite_name);
    junit_detail::append_counts(out, counts, time);
    out.append(">\n");
}

template <class Sink>
void append_junit_error_testcase(Sink& out, std::string_view test_name, std::string_view message,
                                 std::string_view output, std::chrono::nanoseconds time) {
    junit_detail::append_testcase_start(out, test_name, time);
    junit_detail::append_child_and_end(out, "error", &message, output);
}

}  // namespace flatland::harness::detail
