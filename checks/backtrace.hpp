#pragma once

#include <string>

#include "core/failure_state.hpp"

namespace flatland::core::detail {

// Appends the backtrace of the calling thread in the given mode (Short or Full), starting
// with the line "stack backtrace:". Backtraces are built one at a time in the process.
void append_backtrace(std::string& out, BacktraceMode mode);

// The two functions that bound what a short backtrace shows. Both are real frames on the
// stack (never inlined, never tail-called), found by name while walking.
//
// The begin marker: the harness calls every test function through it. A short backtrace
// stops at this frame and does not show it, so the harness's own frames stay hidden.
void call_with_backtrace_boundary(void (*function)(void*), void* context);
void call_with_backtrace_boundary(void (*test)());

// The end marker: the failure machinery calls the report writer through it. A short
// backtrace skips every frame up to and including this one, and then the failure
// machinery's entry points (core::fail and the checks' failure paths), so that its first
// frame is the function that holds the failed check.
void call_at_backtrace_end(void (*function)(void*), void* context);

}  // namespace flatland::core::detail
