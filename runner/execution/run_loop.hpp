#pragma once

// Runs selected tests one after another on the calling thread, or several at once on threads
// of their own, and tells the report everything through the event sink.

#include "runner/options.hpp"
#include "runner/run_event.hpp"

namespace flatland::harness {

// Sends FilteredOut, Selected, then Started / Slow / Finished for every test. Returns after
// the last Finished event; an IoError thrown by the sink stops the run at once and propagates.
void run_selected_tests(const RunOptions& options, const Selection& selection, EventSink& sink);

}  // namespace flatland::harness
