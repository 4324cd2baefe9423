#pragma once

// Turns the run loop's events into calls of every report of the run, in one order, keeping the
// run's tallies on the way.

#include <chrono>
#include <vector>

#include "execution/run_event.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

class ReportSink final : public EventSink {
  public:
    // `reports` in the order they see each event: the log file, the JUnit report, then the
    // console format. All must outlive the sink.
    ReportSink(RunTally& tally, std::vector<ReportWriter*> reports);

    // A result goes to each report in order (their tally does not count it yet), then into the
    // tally.
    void on_event(const RunEvent& event) override;

    // After the last result: every announced test must have been counted exactly once (a
    // failed check otherwise); then each report's end, in the reverse order, so that the
    // console format closes before the JUnit report is written, with the time since the
    // Selected event as the run's time. Returns whether the run succeeded: no test failed
    // (allowed failures do not count).
    bool finish();

  private:
    RunTally& tally_;
    std::vector<ReportWriter*> reports_;
    std::chrono::steady_clock::time_point selected_at_{};
};

}  // namespace flatland::harness::detail
