#pragma once

// The file that --logfile names: one line per test result, or per listed test.

#include <string>
#include <string_view>

#include <flatland/test_descriptor.hpp>

#include "execution/outcome.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

class LogFile final : public ReportWriter {
  public:
    // Creates the file, or truncates it. Throws IoError when it cannot.
    explicit LogFile(const std::string& path);
    ~LogFile() override;

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // "<word> <name>", " <0.004s>" when a duration was measured, "\n". Throws IoError.
    void on_test_result(const FinishedTest& result, const RunTally& tally) override;

    // "test <name>\n" or "benchmark <name>\n". Throws IoError.
    void write_listed(const TestDescriptor& test);

  private:
    void write(std::string_view text);

    int descriptor_;
};

// The word that starts a result's line: "ok", "failed: <message>", the benchmark figures, ...
std::string log_result_word(const TestOutcome& outcome);

// "test" or "benchmark", as the listing names the kind of an entry.
std::string_view entry_kind(const TestDescriptor& test);

}  // namespace flatland::harness::detail
