#pragma once

// Turns the run loop's events into calls of one report format, keeping the run's tallies and
// the log file on the way.

#include "runner/execution/run_event.hpp"
#include "runner/report/log_file.hpp"
#include "runner/report/report_writer.hpp"

namespace flatland::harness::detail {

class ReportSink final : public EventSink {
  public:
    // `log_file` may be null. All three must outlive the sink.
    ReportSink(ReportWriter& writer, RunTally& tally, LogFile* log_file);

    // A result goes to the log file first, then to the format (whose tally does not count it
    // yet), then into the tally.
    void on_event(const RunEvent& event) override;

    // After the last result: every announced test must have been counted exactly once (a
    // failed check otherwise); then the format's closing. Returns whether the run succeeded.
    bool finish();

  private:
    ReportWriter& writer_;
    RunTally& tally_;
    LogFile* log_file_;
};

}  // namespace flatland::harness::detail
