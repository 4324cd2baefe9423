#pragma once

// The interface of a report format and the tallies of one run that the formats read.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <flatland/test_descriptor.hpp>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// A finished test kept for the closing sections of a report.
struct ReportedTest {
    TestDescriptor test;
    std::string output;  // captured bytes, as the test wrote them
};

struct RunTally {
    std::uint64_t total = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::uint64_t ignored = 0;
    std::uint64_t allowed_fail = 0;
    std::uint64_t filtered_out = 0;
    std::uint64_t measured = 0;
    std::vector<ReportedTest> successes;      // Ok, in arrival order, with show_output only
    std::vector<ReportedTest> failures;       // Failed and FailedWithMessage
    std::vector<ReportedTest> time_failures;  // TimeLimitExceeded
    bool show_output = false;

    // Counts one result. A failure with a message keeps "note: <message>" after its output; a
    // passing test's output is kept only when show_output asks for it.
    void count(const FinishedTest& result);

    // Results counted so far, whatever their outcome.
    std::uint64_t reported() const noexcept {
        return passed + failed + ignored + measured + allowed_fail;
    }
};

// For a test that retries ran more than once, what its result line adds after the result word:
// " (passed on attempt 2)", or " (3 attempts)" when every attempt failed.
std::string attempts_note(const FinishedTest& result);

// What a failure section shows of a failed test: its captured output, and its message in a
// "note: " line after it. A test that retries ran more than once shows every attempt's, each
// under "attempt i of n:".
std::string failure_section_text(const FinishedTest& result);

// What every consumer of a run's events implements: the console formats, the log file and the
// JUnit report. Each takes the events it needs. Every operation throws IoError when it cannot
// write; the first error ends the run and on_run_end is then never called (but a failure of
// standard output ends only the console's reports when file reports remain: see
// console_reports.hpp).
class ReportWriter {
  public:
    virtual ~ReportWriter() = default;

    virtual void on_run_start(std::uint64_t /*count*/) {}
    virtual void on_test_start(const TestDescriptor& /*test*/) {}
    // The test is still running after slow_test_seconds.
    virtual void on_test_slow(const TestDescriptor& /*test*/) {}
    // `tally` does not count this result yet.
    virtual void on_test_result(const FinishedTest& /*result*/, const RunTally& /*tally*/) {}
    // After the last result; `run_time` is the time since the tests were selected.
    virtual void on_run_end(const RunTally& /*tally*/, std::chrono::nanoseconds /*run_time*/) {}
    // After each event (on_run_end included), once every report has taken it. The console
    // formats flush here: the console shows the report up to the last event, written with one
    // call per event rather than one per piece.
    virtual void on_event_end() {}
};

}  // namespace flatland::harness::detail
