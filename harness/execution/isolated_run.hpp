#pragma once

// An isolated run: this process supervises workers, each a process of its own that runs one
// test at a time, and tells the report the same events that the in-process run would, so
// that the reports read the same. A test that crashes, exits or aborts takes only its worker
// with it: the test fails with the cause and the crash report, and a new worker takes the
// tests that remain. A test that runs past the time limit is killed with every process below
// its worker. Nothing a worker's tests started outlives the worker, and bytes that a test writes
// to the worker's socket fail that test instead of passing for the worker's answer.

#include <chrono>
#include <cstdint>

#include "cli/options.hpp"
#include "cli/selection.hpp"
#include "execution/run_event.hpp"

namespace flatland::harness::detail {

// Runs the selected tests (after FilteredOut and Selected are sent) on `workers` workers at
// once. Returns whether every worker ended cleanly; one that did not is named on standard
// error.
bool run_isolated(const RunOptions& options, const std::vector<TestDescriptor>& tests,
                  EventSink& sink, std::uint64_t workers, std::chrono::nanoseconds slow_after);

}  // namespace flatland::harness::detail
