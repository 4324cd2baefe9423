/*
 * Distributes each run event to the report format and, for results, to the optional log file and
 * JUnit report. The Selected event must come before any result, as it sets the total and the start
 * time that finish uses. finish is called once the events are over, and compares the tally with
 * that total.
 */
#include "runner/report/report_sink.hpp"

#include <flatland/check.hpp>

namespace flatland::harness::detail {
namespace {

// Joins several lambdas into one callable, so that std::visit picks the one matching the event's
// type. With no catch-all among them, an event type that none accepts fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets Overloaded{...} deduce the lambda types, which cannot be spelled out.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

ReportSink::ReportSink(ReportWriter& writer, RunTally& tally, LogFile* log_file, JunitReport* junit)
    : writer_(writer), tally_(tally), log_file_(log_file), junit_(junit) {}

void ReportSink::on_event(const RunEvent& event) {
    std::visit(Overloaded{
                   [&](const FilteredOutEvent& filtered) { tally_.filtered_out = filtered.count; },
                   [&](const SelectedEvent& selected) {
                       // A steady clock, so that adjusting the system time during a run cannot
                       // distort the reported duration.
                       selected_at_ = std::chrono::steady_clock::now();
                       tally_.total = selected.tests->size();
                       // Passing tests are kept for the closing sections; growing the list
                       // one by one would copy it over and over in large runs.
                       tally_.successes.reserve(tally_.total);
                       writer_.on_run_start(tally_.total);
                   },
                   [&](const StartedEvent& started) { writer_.on_test_start(*started.test); },
                   [&](const SlowEvent& slow) { writer_.on_test_slow(*slow.test); },
                   [&](const FinishedEvent& finished) {
                       const FinishedTest& result = finished.result;
                       if (log_file_ != nullptr) {
                           log_file_->write_result(result);
                       }
                       if (junit_ != nullptr) {
                           junit_->add(result);
                       }
                       writer_.on_test_result(result.descriptor, result.outcome, result.duration,
                                              result.output, tally_);
                       tally_.count(result);
                   },
               },
               event);
}

bool ReportSink::finish() {
    // Comes before the closing, so that a miscounted run is not presented as complete.
    FLATLAND_ASSERT_EQ_MSG(tally_.reported(), tally_.total,
                           "every selected test must be reported exactly once");
    // Held back until the JUnit report is written, which happens for failed runs too.
    const bool success = writer_.on_run_end(tally_);
    if (junit_ != nullptr) {
        junit_->write(std::chrono::steady_clock::now() - selected_at_);
    }
    return success;
}

}  // namespace flatland::harness::detail
