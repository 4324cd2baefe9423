#pragma once

// Failed checks on threads that the harness did not start (a thread a test starts itself):
// nothing of the harness can catch them, and before the harness stepped in, one ended the whole
// process by std::terminate. While a StrayFailureHandling lives, such a failure that nothing
// catches ends its own thread instead (its destructors run) and is counted; when the test that
// started the thread can be told, that test fails with the failure's message.

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// Installs the terminate handler for its lifetime; any other termination goes on to the
// handler that was there before.
class StrayFailureHandling {
  public:
    StrayFailureHandling();
    ~StrayFailureHandling();
    StrayFailureHandling(const StrayFailureHandling&) = delete;
    StrayFailureHandling& operator=(const StrayFailureHandling&) = delete;

  private:
    std::terminate_handler previous_;
};

// Failures that ended a thread of their own so far in this process.
std::uint64_t stray_failure_count() noexcept;

// A test while it runs, for telling which test a stray failure belongs to. A thread started
// by a test carries the operating-system name of the thread that started it (Linux copies it),
// so a failure is charged to the one running test whose thread has the failing thread's name;
// with none or several, it is only counted.
class ChargeableTest {
  public:
    // `os_thread_name`: the operating system's name of the thread that runs the test.
    explicit ChargeableTest(std::string os_thread_name);
    ~ChargeableTest();
    ChargeableTest(const ChargeableTest&) = delete;
    ChargeableTest& operator=(const ChargeableTest&) = delete;

    // The message of the first stray failure charged to this test, if any.
    std::optional<std::string> stray_failure() const;

  private:
    friend void charge_stray_failure(std::string_view failing_os_thread,
                                     const std::string& message);

    const std::string os_thread_name_;
    std::optional<std::string> stray_failure_;  // under the registry's mutex
    // Set once stray_failure_ is, so that the common case needs no lock.
    std::atomic<bool> charged_{false};
};

// Charges a stray failure of a thread with that operating-system name to the one running test
// whose thread has the same name, if there is exactly one.
void charge_stray_failure(std::string_view failing_os_thread, const std::string& message);

// The operating-system name of the calling thread (at most 15 bytes), read once per thread.
const std::string& current_os_thread_name();
// For a thread that has just named itself: saves the read.
void remember_os_thread_name(std::string name);

}  // namespace flatland::harness::detail
