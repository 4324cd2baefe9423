/*
 * Renders results to XML as they arrive and assembles the document on one of three paths: a normal
 * end, a run stopped by an I/O error, or a crash. The first two run ordinary code over testcases_
 * and counts_. The crash path may interrupt on_test_result halfway, so it reaches results only
 * through the atomic links and the counts stored in each node.
 */
#include "report/junit_report.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "descriptor_write.hpp"

namespace flatland::harness::detail {

JunitReport::JunitReport(const std::string& path, std::string suite_name, bool show_output)
    : file_(path), suite_name_(std::move(suite_name)), show_output_(show_output) {
    // Done in the body, when all members exist, because the callback may use them from this moment
    // on.
    CrashHandling::set_listener(&write_after_crash, this);
}

JunitReport::~JunitReport() {
    // Comes before the members are destroyed, so a later crash cannot reach a dead report.
    CrashHandling::set_listener(nullptr, nullptr);
}

void JunitReport::on_test_result(const FinishedTest& result, const RunTally& /*tally*/) {
    counts_.count(result.outcome.kind);
    Testcase& added = testcases_.emplace_back();
    added.element = junit_testcase(result, show_output_);
    // A copy for each node lets the crash path read totals that match the last linked element,
    // while counts_ itself may be changing.
    added.counts_after = counts_;
    // Relaxed is enough here, as this same thread stored the value.
    if (const Testcase* previous = last_.load(std::memory_order_relaxed)) {
        // Only this thread adds, so the node it last linked is still its own to change.
        const_cast<Testcase*>(previous)->next.store(&added, std::memory_order_release);
    } else {
        first_.store(&added, std::memory_order_release);
    }
    // Stored after the node is linked, so whatever node the handler finds in last_ can already be
    // reached from first_.
    last_.store(&added, std::memory_order_release);
}

std::string JunitReport::testcases() const {
    std::string all;
    for (const Testcase& testcase : testcases_) {
        all += testcase.element;
    }
    return all;
}

void JunitReport::on_run_end(const RunTally& /*tally*/, std::chrono::nanoseconds run_time) {
    // Holds views, not copies, so head and the elements must stay unchanged until replace()
    // returns.
    std::vector<std::string_view> pieces;
    pieces.reserve(testcases_.size() + 2);
    const std::string head = junit_head(suite_name_, counts_, run_time);
    pieces.push_back(head);
    for (const Testcase& testcase : testcases_) {
        pieces.push_back(testcase.element);
    }
    pieces.push_back(junit_tail());
    file_.replace(pieces);
}

void JunitReport::write_after_stopped_run() noexcept {
    try {
        // An empty tally will do, since on_run_end ignores it and uses counts_.
        on_run_end(RunTally{}, std::chrono::steady_clock::now() - created_);
    } catch (...) {
        // Already written, or not writable: the run ends with the error that stopped it.
    }
}

void JunitReport::write_after_crash(const CrashFacts& facts, void* context) noexcept {
    auto& report = *static_cast<JunitReport*>(context);
    // What was linked before now: the main thread may go on adding while this runs.
    const Testcase* const last = report.last_.load(std::memory_order_acquire);
    JunitCounts counts = last != nullptr ? last->counts_after : JunitCounts{};
    // The head carries the totals and is written first, so the crashed test is counted now: three
    // finished tests give 4 tests and one more error. The same condition below adds its element,
    // which keeps the two in step.
    if (!facts.test_name.empty()) {
        ++counts.tests;
        ++counts.errors;
    }
    const std::chrono::nanoseconds run_time = steady_clock_now_in_handler() - report.created_;

    // The descriptor opened before the run: a test may have used up the others meanwhile.
    const int descriptor = report.file_.begin_replacing();
    if (descriptor < 0) {
        return;
    }
    DescriptorSink out(descriptor);
    append_junit_head(out, report.suite_name_, counts, run_time);
    if (last != nullptr) {
        for (const Testcase* testcase = report.first_.load(std::memory_order_acquire);
             testcase != nullptr; testcase = testcase->next.load(std::memory_order_acquire)) {
            out.append(testcase->element);
            // Elements linked after last was read are not in counts, so the walk ends here even if
            // next is set by now.
            if (testcase == last) {
                break;
            }
        }
    }
    if (!facts.test_name.empty()) {
        append_junit_error_testcase(out, facts.test_name, facts.cause, facts.test_output,
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::duration<double>(facts.test_seconds)));
    }
    out.append(junit_tail());
    // The flush has to come before the file is finished, and its result is handed on; the final
    // result is dropped because the handler has no caller to tell.
    static_cast<void>(report.file_.finish_replacing(out.flush()));
}

}  // namespace flatland::harness::detail
