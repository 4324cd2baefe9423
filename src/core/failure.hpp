#pragma once

#include <string>
#include <string_view>

#include "core/location.hpp"

namespace flatland::core {

// What a failed check throws to leave the test. Deliberately not a std::exception, so that
// `catch (const std::exception&)` in code under test cannot swallow a failed check.
class CheckFailure {
  public:
    CheckFailure(std::string message, Location where)
        : message_(std::move(message)), where_(where) {}

    const std::string& message() const noexcept { return message_; }
    Location where() const noexcept { return where_; }

  private:
    std::string message_;
    Location where_;
};

// Ends the current test: writes the failure report on this thread, then throws CheckFailure.
// A failure while this thread is still handling one writes a report with a full backtrace and
// aborts the process.
[[noreturn]] void fail(std::string_view message, Location where);

// The harness calls this once it has caught a CheckFailure, so that the next test on the same
// thread starts with no failure in progress.
void failure_handled() noexcept;

// Number of failures this thread has started and not yet handled.
int failures_in_progress() noexcept;

// The name that failure reports give the current thread; "<unnamed>" until one is set.
void set_current_thread_name(std::string name);
std::string_view current_thread_name() noexcept;

enum class BacktraceMode { None, Short, Full };

// Name of the environment variable that chooses the backtrace mode.
inline constexpr std::string_view backtrace_variable = "FLATLAND_BACKTRACE";

// The process-wide backtrace mode: read from FLATLAND_BACKTRACE at the first call and kept.
BacktraceMode backtrace_mode();

// Builds the report text for a failure without writing it anywhere (also used by the harness
// for exceptions that are not failed checks). Clears the one-time note flag when it adds it.
std::string failure_report(std::string_view message, Location where, BacktraceMode mode);

}  // namespace flatland::core
