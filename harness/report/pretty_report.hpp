#pragma once

// The default, human-readable report: one line per test, the output of failed tests and a
// summary line.

#include <optional>

#include "console/console_channel.hpp"
#include "report/name_column.hpp"
#include "report/report_writer.hpp"
#include "report/time_display.hpp"

namespace flatland::harness::detail {

class PrettyReport final : public ReportWriter {
  public:
    // `time_display` is present when durations are measured; `multithreaded` when results may
    // arrive in another order than the tests started.
    PrettyReport(ConsoleChannel& channel, bool colour, std::optional<TimeDisplay> time_display,
                 NameColumn names, bool multithreaded);

    void on_run_start(std::uint64_t count) override;
    void on_test_start(const TestDescriptor& test) override;
    void on_test_slow(const TestDescriptor& test) override;
    void on_test_result(const FinishedTest& result, const RunTally& tally) override;
    void on_run_end(const RunTally& tally, std::chrono::nanoseconds run_time) override;
    void on_event_end() override { channel_.flush(); }

  private:
    void write_test_name(const TestDescriptor& test);

    ConsoleChannel& channel_;
    bool colour_;
    std::optional<TimeDisplay> time_display_;
    NameColumn names_;
    bool multithreaded_;
};

}  // namespace flatland::harness::detail
