#pragma once

// The JUnit XML report that XML_OUTPUT_FILE asks for. Each finished test's <testcase> element is
// rendered as it arrives and the counts kept; the end writes head, elements and tail to the file
// at once, so that readers never see half a report. The file is opened before the run (see
// ReplacedFile), so that no test can keep it from being written.
//
// While it lives, the report also listens for a crash (see CrashHandling): the signal handler
// then writes the same document from what is already rendered, with the crashed test as an
// error, before the process dies. Finished elements are kept in nodes that never move and are
// linked only once complete, so the handler can read them while the main thread adds more.

#include <atomic>
#include <chrono>
#include <deque>
#include <string>

#include "execution/crash_handler.hpp"
#include "execution/outcome.hpp"
#include "report/junit_xml.hpp"
#include "report/replaced_file.hpp"
#include "report/report_writer.hpp"

namespace flatland::harness::detail {

class JunitReport final : public ReportWriter {
  public:
    // Creates the temporary file beside `path`; throws IoError when it cannot. The report
    // itself is only written at the end of the run, or after a crash.
    JunitReport(const std::string& path, std::string suite_name, bool show_output);
    ~JunitReport() override;
    JunitReport(const JunitReport&) = delete;
    JunitReport& operator=(const JunitReport&) = delete;

    // On the main thread, once for each selected test.
    void on_test_result(const FinishedTest& result, const RunTally& tally) override;

    // Writes the whole document, with `run_time` as the run's time. Throws IoError.
    void on_run_end(const RunTally& tally, std::chrono::nanoseconds run_time) override;

    // For a run that another report's I/O error has stopped: writes the document of the tests
    // finished so far, timed from the report's creation, unless it is written already. Its own
    // errors are dropped: the first error is the one the run ends with.
    void write_after_stopped_run() noexcept;

    const JunitCounts& counts() const noexcept { return counts_; }
    // The <testcase> elements of the tests added so far, in order of arrival.
    std::string testcases() const;
    const std::string& suite_name() const noexcept { return suite_name_; }

  private:
    struct Testcase {
        std::string element;
        JunitCounts counts_after;  // the counts once this test is counted
        std::atomic<const Testcase*> next{nullptr};
    };

    // The crash listener: async-signal-safe.
    static void write_after_crash(const CrashFacts& facts, void* report) noexcept;

    ReplacedFile file_;
    std::string suite_name_;
    bool show_output_;
    const std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
    JunitCounts counts_;
    std::deque<Testcase> testcases_;  // a deque never moves its elements
    std::atomic<const Testcase*> first_{nullptr};
    std::atomic<const Testcase*> last_{nullptr};
};

}  // namespace flatland::harness::detail
