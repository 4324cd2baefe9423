#pragma once

// Turns the run loop's events into calls of one report format, keeping the run's tallies, the
// log file and the JUnit report on the way.

#include <chrono>

#include "runner/execution/run_event.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/log_file.hpp"
#include "runner/report/report_writer.hpp"

namespace flatland::harness::detail {

class ReportSink final : public EventSink {
  public:
    // `log_file` and `junit` may be null. All must outlive the sink.
    ReportSink(ReportWriter& writer, RunTally& tally, LogFile* log_file,
               JunitReport* junit = nullptr);

    // A result goes to the log file first, then to the JUnit report, then to the format (whose
    // tally does not count it yet), then into the tally.
    void on_event(const RunEvent& event) override;

    // After the last result: every announced test must have been counted exactly once (a
    // failed check otherwise); then the format's closing; then the JUnit report is written,
    // with the time since the Selected event as the run's time. Returns whether the run
    // succeeded.
    bool finish();

  private:
    ReportWriter& writer_;
    RunTally& tally_;
    LogFile* log_file_;
    JunitReport* junit_;
    std::chrono::steady_clock::time_point selected_at_{};
};

}  // namespace flatland::harness::detail
