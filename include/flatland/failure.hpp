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

// Fails the current test without ending it: writes the same report as fail() now, and the test
// goes on and fails when it ends, with the message of its first failure.
void record_failure(std::string_view message, Location where);

namespace detail {

// The failure path of a fatal check: fail(), except inside a TearDownScope, where the failure
// is recorded and the check returns.
void fail_check(std::string_view message, Location where);

// While one lives on a thread, failed checks record their failure and return instead of
// leaving by an exception. For tear-down code such as a fixture's destructor, which is
// implicitly noexcept and also runs while a failure is already unwinding the test.
class TearDownScope {
  public:
    TearDownScope() noexcept;
    ~TearDownScope();
    TearDownScope(const TearDownScope&) = delete;
    TearDownScope& operator=(const TearDownScope&) = delete;
};

}  // namespace detail
}  // namespace flatland::core
