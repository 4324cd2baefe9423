/*
 * Builds descriptors and finished results for the report tests and replays them as the event
 * stream of a run. The result builders stack: the message and benchmark variants start from a
 * plain finished result, then fill in the outcome field that belongs to their kind. SerialRun
 * derives its selection from the results, so descriptors and results share one index. Its events
 * carry pointers into that selection, so the run must outlive any sink still using them.
 */
#pragma once

// Descriptors, results and event sequences shared by the report tests.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <flatland/test_descriptor.hpp>

#include "execution/outcome.hpp"
#include "execution/run_event.hpp"

namespace flatland::harness::detail::testing {

inline void empty_test() {}
inline void empty_benchmark(Bencher&) {}

inline TestDescriptor unit_test(std::string_view name, TestKind kind = TestKind::Unit) {
    TestDescriptor test;
    test.name = name;
    test.kind = kind;
    test.function = &empty_test;
    return test;
}

// Besides the name only the function is set; kind keeps its default. The Bencher parameter of the
// function is what sets this entry apart from a unit test.
inline TestDescriptor benchmark(std::string_view name) {
    TestDescriptor test;
    test.name = name;
    test.function = &empty_benchmark;
    return test;
}

// Leaving out the duration means "not measured", which the reports treat differently from a
// measured zero.
inline FinishedTest finished(TestDescriptor test, TestOutcome::Kind kind, std::string output = {},
                             std::optional<std::chrono::nanoseconds> duration = std::nullopt) {
    FinishedTest result;
    result.descriptor = test;
    result.outcome.kind = kind;
    result.output = std::move(output);
    result.duration = duration;
    return result;
}

// A result that took `elapsed`, as the JUnit report shows it.
inline FinishedTest timed(FinishedTest result, std::chrono::nanoseconds elapsed) {
    // This field is separate from duration, which finished sets and the console formats print.
    result.elapsed = elapsed;
    return result;
}

inline FinishedTest failed_with_message(TestDescriptor test, std::string message,
                                        std::string output = {}) {
    FinishedTest result = finished(test, TestOutcome::FailedWithMessage, std::move(output));
    result.outcome.message = std::move(message);
    return result;
}

inline FinishedTest bench_result(TestDescriptor test, BenchFigures figures) {
    FinishedTest result = finished(test, TestOutcome::Benchmark);
    result.outcome.figures = figures;
    return result;
}

// The events of a run with one worker: every test starts and finishes before the next.
class SerialRun {
  public:
    SerialRun(std::vector<FinishedTest> results, std::uint64_t filtered_out)
        : results_(std::move(results)), filtered_out_(filtered_out) {
        // The loop reads the member, not the constructor parameter, which has already been moved
        // from.
        for (const FinishedTest& result : results_) {
            selected_.push_back(result.descriptor);
        }
    }

    // `after_each` runs after every event, to look at the report between events.
    void send_to(
        EventSink& sink, const std::function<void()>& after_each = [] {}) const {
        // Sending through one helper ensures that after_each follows each event. A run of n
        // results gives 2 + 2n events.
        const auto send = [&](const RunEvent& event) {
            sink.on_event(event);
            after_each();
        };
        send(FilteredOutEvent{filtered_out_});
        // The pointers stay valid because selected_ does not change after construction.
        send(SelectedEvent{&selected_});
        for (std::size_t i = 0; i < results_.size(); ++i) {
            send(StartedEvent{&selected_[i]});
            send(FinishedEvent{results_[i]});
        }
    }

  private:
    std::vector<FinishedTest> results_;
    std::uint64_t filtered_out_;
    std::vector<TestDescriptor> selected_;
};

}  // namespace flatland::harness::detail::testing
