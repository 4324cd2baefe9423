#pragma once

#include <string>

#include "checks_internal.hpp"

namespace flatland::core::detail {

// Appends the backtrace of the calling thread in the given mode (Short or Full), starting
// with the line "stack backtrace:". Backtraces are built one at a time in the process.
void append_backtrace(std::string& out, BacktraceMode mode);

// The end marker of a short backtrace; call_with_backtrace_boundary is its begin marker. The
// failure machinery calls the report writer through it. A short backtrace skips every frame up
// to and including this one, and then the failure machinery's entry points (core::fail and the
// checks' failure paths), so that its first frame is the function that holds the failed check.
// A real frame on the stack, found by name while walking.
void call_at_backtrace_end(void (*function)(void*), void* context);

}  // namespace flatland::core::detail
