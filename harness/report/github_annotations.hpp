#pragma once

// Failed tests as GitHub Actions error annotations: one workflow command per failure, written
// after the report's last line so that the log shows each one at its source line.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_channel.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

// Where text goes in a workflow command: the message after "::", or a property value
// (file=..., title=...), which must also keep the command's own separators out.
enum class WorkflowText { Message, Property };

// `text` as the runner reads it back: '%', CR and LF percent-encoded, and in a property also
// ':' and ','.
std::string escape_workflow_text(std::string_view text, WorkflowText where);

// Collects "::error file=F,line=L,title=NAME::MESSAGE" for each failed test (allowed failures
// and ignored tests are none), and writes them once the run ends: GitHub shows only the first
// ten error annotations of a step, so at most ten, then a plain line counting the rest.
class GithubAnnotations final : public ReportWriter {
  public:
    static constexpr std::size_t shown_limit = 10;

    explicit GithubAnnotations(ConsoleChannel& channel);

    void on_test_result(const FinishedTest& result, const RunTally& tally) override;
    void on_run_end(const RunTally& tally, std::chrono::nanoseconds run_time) override;
    void on_event_end() override { channel_.flush(); }

  private:
    ConsoleChannel& channel_;
    std::vector<std::string> commands_;  // the first shown_limit failures' lines
    std::uint64_t not_shown_ = 0;
};

}  // namespace flatland::harness::detail
