/*
 * Passes each event to several reports through one guard, each(), which decides what an IoError
 * does to the run. The error is either rethrown or kept in error_; once one is kept, later events
 * reach none of the reports. The owner has to call throw_kept_error() after the run, or a kept
 * error goes unnoticed.
 */
#include "report/console_reports.hpp"

#include <utility>

namespace flatland::harness::detail {

ConsoleReports::ConsoleReports(std::vector<ReportWriter*> reports, bool files_follow)
    : reports_(std::move(reports)), files_follow_(files_follow) {}

template <class Call>
void ConsoleReports::each(Call call) {
    if (error_) {
        return;
    }
    try {
        // The loop over the reports runs inside this call, so an error in one report also skips
        // the reports after it for the same event.
        call();
    } catch (const IoError& error) {
        if (!files_follow_) {
            throw;
        }
        error_ = error;
    }
}

void ConsoleReports::on_run_start(std::uint64_t count) {
    each([&] {
        for (ReportWriter* report : reports_) {
            report->on_run_start(count);
        }
    });
}

void ConsoleReports::on_test_start(const TestDescriptor& test) {
    each([&] {
        for (ReportWriter* report : reports_) {
            report->on_test_start(test);
        }
    });
}

void ConsoleReports::on_test_slow(const TestDescriptor& test) {
    each([&] {
        for (ReportWriter* report : reports_) {
            report->on_test_slow(test);
        }
    });
}

void ConsoleReports::on_test_result(const FinishedTest& result, const RunTally& tally) {
    each([&] {
        for (ReportWriter* report : reports_) {
            report->on_test_result(result, tally);
        }
    });
}

void ConsoleReports::on_run_end(const RunTally& tally, std::chrono::nanoseconds run_time) {
    each([&] {
        // With reports A and B, B gets on_run_end and on_event_end before A gets either.
        for (auto report = reports_.rbegin(); report != reports_.rend(); ++report) {
            (*report)->on_run_end(tally, run_time);
            (*report)->on_event_end();
        }
    });
}

void ConsoleReports::on_event_end() {
    each([&] {
        for (ReportWriter* report : reports_) {
            report->on_event_end();
        }
    });
}

void ConsoleReports::throw_kept_error() const {
    if (error_) {
        throw *error_;
    }
}

}  // namespace flatland::harness::detail
