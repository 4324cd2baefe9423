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

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "runner/execution/outcome.hpp"

namespace flatland::harness::detail {

struct JunitCounts {
    std::uint64_t tests = 0;
    std::uint64_t failures = 0;  // Failed, FailedWithMessage, TimeLimitExceeded
    std::uint64_t errors = 0;    // tests that did not finish (junit_error_testcase)
    std::uint64_t skipped = 0;   // Ignored

    // Counts one finished test with this outcome.
    void count(TestOutcome::Kind kind) noexcept;
};

// A test name split at its last "::": "a::b::c" is class "a::b", name "c"; a name without "::"
// has an empty class.
struct JunitName {
    std::string_view classname;
    std::string_view name;
};
JunitName junit_name(std::string_view test_name) noexcept;

// Seconds with exactly three decimals, rounded to the nearest millisecond: "0.004".
std::string junit_seconds(std::chrono::nanoseconds duration);

// The XML declaration, <testsuites> and the opening <testsuite>, each on a line of its own. The
// counts and the time appear on both.
std::string junit_head(std::string_view suite_name, const JunitCounts& counts,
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
//   set and there is some.
std::string junit_testcase(const FinishedTest& result, bool show_output);

// The <testcase> element of a test that did not finish (the process ended while it ran): an
// <error message="..."> around what it had written.
std::string junit_error_testcase(std::string_view test_name, std::string_view message,
                                 std::string_view output, std::chrono::nanoseconds time);

}  // namespace flatland::harness::detail
