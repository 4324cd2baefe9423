#pragma once

// The machine-readable report: one JSON object per line for the suite, every test and the end.

#include "console/console_channel.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

// Never coloured, and names are never padded.
class JsonReport final : public ReportWriter {
  public:
    explicit JsonReport(ConsoleChannel& channel);

    void on_run_start(std::uint64_t count) override;
    void on_test_start(const TestDescriptor& test) override;
    void on_test_slow(const TestDescriptor& test) override;
    void on_test_result(const FinishedTest& result, const RunTally& tally) override;
    void on_run_end(const RunTally& tally, std::chrono::nanoseconds run_time) override;

  private:
    ConsoleChannel& channel_;
};

}  // namespace flatland::harness::detail
