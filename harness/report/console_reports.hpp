#pragma once

// The reports written to standard output (the console format, and the GitHub annotations before
// it), as one report for the sink. Standard output can fail during a run: a full disk, a reader
// that went away, a test that closed it. The file reports (the log file, the JUnit report) must
// then still get every result, so when there are any, the run goes on: the console reports
// drop out at their first error, which is kept and thrown once the run has ended. Without file
// reports that error ends the run at once, as any report's error does.

#include <optional>
#include <vector>

#include "io_error.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

class ConsoleReports final : public ReportWriter {
  public:
    // `reports` in the order they see each event; they must outlive this. `files_follow`: the
    // run has file reports, which the run goes on for.
    ConsoleReports(std::vector<ReportWriter*> reports, bool files_follow);

    void on_run_start(std::uint64_t count) override;
    void on_test_start(const TestDescriptor& test) override;
    void on_test_slow(const TestDescriptor& test) override;
    void on_test_result(const FinishedTest& result, const RunTally& tally) override;
    // Each report's end and its on_event_end, in the reverse order, as the sink ends reports.
    void on_run_end(const RunTally& tally, std::chrono::nanoseconds run_time) override;
    void on_event_end() override;

    // Throws the first error of standard output, if there was one.
    void throw_kept_error() const;

  private:
    template <class Call>
    void each(Call call);

    std::vector<ReportWriter*> reports_;
    bool files_follow_;
    std::optional<IoError> error_;
};

}  // namespace flatland::harness::detail
