/*
 * Collects rendered elements and counts as tests finish; the head, which shows the final counts,
 * is rendered only in write.
 */
#include "runner/report/junit_report.hpp"

#include <utility>

#include "runner/report/replaced_file.hpp"

namespace flatland::harness::detail {

JunitReport::JunitReport(std::string path, std::string suite_name, bool show_output)
    : path_(std::move(path)), suite_name_(std::move(suite_name)), show_output_(show_output) {
    // Reads the member, since the parameter has already been moved from.
    check_replaceable(path_);
}

void JunitReport::add(const FinishedTest& result) {
    testcases_ += junit_testcase(result, show_output_);
    counts_.count(result.outcome.kind);
}

void JunitReport::write(std::chrono::nanoseconds time) const {
    replace_file(path_, {junit_head(suite_name_, counts_, time), testcases_, junit_tail()});
}

}  // namespace flatland::harness::detail
