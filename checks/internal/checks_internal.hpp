#pragma once

// The checks core's internal interface: all that the harness, which drives the checks, may use
// of the core beyond its public headers. The per-thread count of failures in progress and
// thread name, the process-wide backtrace mode, the report text, the frame that bounds short
// backtraces, and the naming of code addresses. Never installed; nothing outside this project
// includes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include <flatland/location.hpp>

namespace flatland::core::detail {

// The harness calls this once it has caught a CheckFailure, so that the next test on the same
// thread starts with no failure in progress.
void failure_handled() noexcept;

// The first failure that a non-fatal check (or a check in tear-down) recorded on this thread
// since the last call, which forgets it. The harness takes it when a test ends.
struct RecordedFailure {
    std::string message;
    Location where;
};
std::optional<RecordedFailure> take_recorded_failure() noexcept;

// Receives a failure recorded on a thread whose failures the harness does not catch (a thread
// that a test started itself), so that it can be charged to its test; nullptr removes it.
using UnownedFailureHandler = void (*)(const std::string& message);
void set_unowned_failure_handler(UnownedFailureHandler handler) noexcept;

// Number of failures this thread has started and not yet handled.
int failures_in_progress() noexcept;

// The name that failure reports give the current thread; "<unnamed>" until one is set.
void set_current_thread_name(std::string name);
std::string_view current_thread_name() noexcept;

// Whether every failed check on this thread is caught by code of the harness, as on the
// threads that run tests. On other threads (those a test starts itself, say) nothing may catch
// a failure; fail() then throws it so that a terminate handler can end the thread instead of
// the process (see leave_thread_after_uncaught_failure).
void set_failures_caught_on_this_thread(bool caught) noexcept;

// For a terminate handler: whether the exception that nothing caught is a failed check of
// this thread whose frames are all still there, so that the thread can be left cleanly.
bool can_leave_thread_after_uncaught_failure() noexcept;

// Ends the calling thread by unwinding it from the failed check outward, so that the
// destructors of all its frames run, as they would had something caught the failure. Only
// when can_leave_thread_after_uncaught_failure() holds, and after the handler has released
// the uncaught exception.
[[noreturn]] void leave_thread_after_uncaught_failure() noexcept;

// The type's name as written in source, such as "std::runtime_error".
std::string demangled_name(const std::type_info& type);

enum class BacktraceMode { None, Short, Full };

// The process-wide backtrace mode: read from FLATLAND_BACKTRACE at the first call and kept.
BacktraceMode backtrace_mode();

// Builds the report text for a failure without writing it anywhere (also used by the harness
// for exceptions that are not failed checks). Clears the one-time note flag when it adds it.
std::string failure_report(std::string_view message, Location where, BacktraceMode mode);

// Whether the one-time note is still to come. A run spread over worker processes keeps one
// note for all of them: each worker learns it before a test and tells it after.
bool backtrace_note_pending() noexcept;
void set_backtrace_note_pending(bool pending) noexcept;

// Appends the frames at the addresses of this process, numbered from `first_number`, without
// the heading: each frame's functions, with their files and lines where the debug information
// tells. For a crash that another run of this program walked, its addresses moved into this
// process. In the short mode the frames end where the harness calls the test: there it writes
// the short form's note instead and returns false.
bool append_named_frames(std::string& out, std::span<const std::uintptr_t> lookup_addresses,
                         std::size_t first_number);

// The harness calls every test function through this frame. A short backtrace stops at it and
// does not show it, so the harness's own frames stay hidden. It is a real frame on the stack
// (never inlined, never tail-called), found by name while walking.
void call_with_backtrace_boundary(void (*function)(void*), void* context);
void call_with_backtrace_boundary(void (*test)());

}  // namespace flatland::core::detail
