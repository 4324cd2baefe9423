#pragma once

// The terse report: one character per test, a progress count after every hundred, and the
// same closing sections and summary as the pretty format.

#include <cstdint>

#include "console/console_channel.hpp"
#include "report/name_column.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

class TerseReport final : public ReportWriter {
  public:
    TerseReport(ConsoleChannel& channel, bool colour, NameColumn names, bool multithreaded);

    void on_run_start(std::uint64_t count) override;
    void on_test_start(const TestDescriptor& test) override;
    void on_test_slow(const TestDescriptor& test) override;
    void on_test_result(const FinishedTest& result, const RunTally& tally) override;
    void on_run_end(const RunTally& tally, std::chrono::nanoseconds run_time) override;
    void on_event_end() override { channel_.flush(); }

  private:
    ConsoleChannel& channel_;
    bool colour_;
    NameColumn names_;
    bool multithreaded_;
    std::uint64_t characters_written_ = 0;
    std::uint64_t announced_ = 0;
};

}  // namespace flatland::harness::detail
