#pragma once

// The failure machinery's state as the harness sees it: the per-thread count of failures in
// progress and thread name, the process-wide backtrace mode, and the report text.

#include <string>
#include <string_view>

#include <flatland/location.hpp>

namespace flatland::core::detail {

// The harness calls this once it has caught a CheckFailure, so that the next test on the same
// thread starts with no failure in progress.
void failure_handled() noexcept;

// Number of failures this thread has started and not yet handled.
int failures_in_progress() noexcept;

// The name that failure reports give the current thread; "<unnamed>" until one is set.
void set_current_thread_name(std::string name);
std::string_view current_thread_name() noexcept;

enum class BacktraceMode { None, Short, Full };

// The process-wide backtrace mode: read from FLATLAND_BACKTRACE at the first call and kept.
BacktraceMode backtrace_mode();

// Builds the report text for a failure without writing it anywhere (also used by the harness
// for exceptions that are not failed checks). Clears the one-time note flag when it adds it.
std::string failure_report(std::string_view message, Location where, BacktraceMode mode);

}  // namespace flatland::core::detail
