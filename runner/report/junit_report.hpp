#pragma once

// The JUnit XML report that XML_OUTPUT_FILE asks for. Each finished test's <testcase> element is
// rendered as it arrives, into one growing buffer, and the counts kept; the end writes head,
// buffer and tail to the file at once, so that readers never see half a report.
//
// Everything a document needs beyond what the run has already rendered is the counts and the
// time, so a handler that must end the document early (the process dying while tests run) can
// write junit_head(counts) + testcases() + junit_error_testcase(...) for each unfinished test +
// junit_tail().

#include <chrono>
#include <string>

#include "runner/execution/outcome.hpp"
#include "runner/report/junit_xml.hpp"

namespace flatland::harness::detail {

class JunitReport {
  public:
    // Checks that the file can be written (see check_replaceable); throws IoError when not.
    // The file itself is only written by write().
    JunitReport(std::string path, std::string suite_name, bool show_output);

    // On the main thread, once for each selected test.
    void add(const FinishedTest& result);

    // Writes the whole document, with `time` as the run's time. Throws IoError.
    void write(std::chrono::nanoseconds time) const;

    const JunitCounts& counts() const noexcept { return counts_; }
    // The <testcase> elements of the tests added so far, in order of arrival.
    const std::string& testcases() const noexcept { return testcases_; }
    const std::string& suite_name() const noexcept { return suite_name_; }

  private:
    std::string path_;
    std::string suite_name_;
    bool show_output_;
    JunitCounts counts_;
    std::string testcases_;
};

}  // namespace flatland::harness::detail
