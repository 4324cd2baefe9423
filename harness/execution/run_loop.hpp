#pragma once

// Runs selected tests one after another on the calling thread, or several at once on threads
// of their own, and tells the report everything through the event sink.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "execution/result_queue.hpp"
#include "execution/run_event.hpp"

namespace flatland::harness::detail {

// Sends FilteredOut, Selected, then Started / Slow / Finished for every test, running `workers`
// tests at once (one: on the calling thread); a test still running after `slow_after`
// (slow_test_seconds in real runs) is reported as slow. Returns after the last Finished event,
// when no test thread of the run is left; an IoError thrown by the sink stops the run at once
// and propagates, leaving running tests to finish on their own (test_thread_abandoned()).
// Isolated runs (see isolated_run.hpp) return whether every worker process ended cleanly;
// in-process runs return true.
bool run_tests(const RunOptions& options, const Selection& selection, EventSink& sink,
               std::uint64_t workers, std::chrono::nanoseconds slow_after);

}  // namespace flatland::harness::detail
