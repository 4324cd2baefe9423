/*
 * Fans each run event out to the reports and keeps the tally in step with them. on_event runs the
 * one handler that fits the event's type, then tells the reports that the event is over. The
 * Selected event sets the total and the start time that finish() reads, so it has to arrive before
 * finish() is called.
 */
#include "report/report_sink.hpp"

#include <utility>

#include <flatland/check.hpp>

namespace flatland::harness::detail {
namespace {

// Overload resolution on the event's type picks the lambda, so an event type that no lambda takes
// fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

ReportSink::ReportSink(RunTally& tally, std::vector<ReportWriter*> reports)
    : tally_(tally), reports_(std::move(reports)) {}

void ReportSink::on_event(const RunEvent& event) {
    std::visit(Overloaded{
                   [&](const FilteredOutEvent& filtered) { tally_.filtered_out = filtered.count; },
                   [&](const SelectedEvent& selected) {
                       selected_at_ = std::chrono::steady_clock::now();
                       tally_.total = selected.tests->size();
                       // Growing the list one by one would copy it over and over in large runs.
                       if (tally_.show_output) {
                           tally_.successes.reserve(tally_.total);
                       }
                       for (ReportWriter* report : reports_) {
                           report->on_run_start(tally_.total);
                       }
                   },
                   [&](const StartedEvent& started) {
                       for (ReportWriter* report : reports_) {
                           report->on_test_start(*started.test);
                       }
                   },
                   [&](const SlowEvent& slow) {
                       for (ReportWriter* report : reports_) {
                           report->on_test_slow(*slow.test);
                       }
                   },
                   [&](const FinishedEvent& finished) {
                       for (ReportWriter* report : reports_) {
                           report->on_test_result(finished.result, tally_);
                       }
                       // Comes after the loop: when a report throws, the result stays uncounted.
                       tally_.count(finished.result);
                   },
               },
               event);
    for (ReportWriter* report : reports_) {
        report->on_event_end();
    }
}

bool ReportSink::finish() {
    // Filtered-out tests are not in reported(): 3 passed, 1 failed and 1 ignored match a total of
    // 5.
    FLATLAND_ASSERT_EQ_MSG(tally_.reported(), tally_.total,
                           "every selected test must be reported exactly once");
    // Read once before the loop, so that each report gets the same time, without the time the
    // closing itself takes.
    const auto run_time = std::chrono::steady_clock::now() - selected_at_;
    for (auto report = reports_.rbegin(); report != reports_.rend(); ++report) {
        (*report)->on_run_end(tally_, run_time);
        (*report)->on_event_end();
    }
    return tally_.failed == 0;
}

}  // namespace flatland::harness::detail
