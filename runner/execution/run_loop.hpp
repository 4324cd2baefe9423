#pragma once

// Runs selected tests one after another on the calling thread, or several at once on threads
// of their own, and tells the report everything through the event sink.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runner/execution/result_queue.hpp"
#include "runner/options.hpp"
#include "runner/run_event.hpp"

namespace flatland::harness {

// Sends FilteredOut, Selected, then Started / Slow / Finished for every test. Returns after
// the last Finished event; an IoError thrown by the sink stops the run at once and propagates.
void run_selected_tests(const RunOptions& options, const Selection& selection, EventSink& sink);

// Runs one test and puts exactly one result, tagged with `position`, into `queue`. An ignored
// test (or one that benchmark mode forces to be ignored) is finished at once on the calling
// thread. Otherwise, with `own_thread` the test runs on a new detached thread and this returns
// at once; without it the test runs on the calling thread before this returns.
void run_one_test(const RunOptions& options, const TestDescriptor& test, std::size_t position,
                  bool forced_ignore, bool own_thread, const std::shared_ptr<ResultQueue>& queue);

namespace detail {

// run_selected_tests with the worker count given, and with the time after which a running test
// is reported as slow as a parameter (slow_test_seconds in real runs).
void run_tests(const RunOptions& options, const Selection& selection, EventSink& sink,
               std::uint64_t workers, std::chrono::nanoseconds slow_after);

}  // namespace detail
}  // namespace flatland::harness
