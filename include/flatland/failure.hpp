#pragma once

#include <string>
#include <string_view>

#include <flatland/location.hpp>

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

}  // namespace flatland::core
