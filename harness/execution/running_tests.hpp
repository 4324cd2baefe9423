#pragma once

// The tests running now, each with the operating-system name of its thread. A thread that a test
// starts itself carries that name (Linux copies it to a new thread), so a failed check or a
// crash on a thread the harness did not start can be traced back to the one running test whose
// thread has the same name. Test threads' names are unique (see os_thread_name); a thread that
// no running test's name matches has no known owner.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// A test for its lifetime, on the thread that runs it.
class RunningTest {
  public:
    // `test_name` must outlive this object; `os_thread_name`: the operating system's name of the
    // calling thread; `started`: when the test started.
    RunningTest(std::string_view test_name, std::string_view os_thread_name,
                std::chrono::steady_clock::time_point started);
    ~RunningTest();
    RunningTest(const RunningTest&) = delete;
    RunningTest& operator=(const RunningTest&) = delete;

    std::string_view test_name() const noexcept { return test_name_; }
    std::chrono::steady_clock::time_point started() const noexcept { return started_; }
    std::string_view os_thread_name() const noexcept { return os_thread_name_; }

    // The message of the first failed check charged to this test by charge_stray_failure.
    std::optional<std::string> stray_failure() const;

  private:
    friend void charge_stray_failure(std::string_view failing_os_thread,
                                     const std::string& message);

    const std::string_view test_name_;
    char os_thread_name_[16] = {};  // as the system keeps it: at most 15 bytes
    const std::chrono::steady_clock::time_point started_;
    std::atomic<RunningTest*>* slot_ = nullptr;  // where it is published
    std::optional<std::string> stray_failure_;   // under the registry's mutex
    // Set once stray_failure_ is, so that the common case needs no lock.
    std::atomic<bool> charged_{false};
};

// Charges a failed check that nothing caught on a thread of that operating-system name to the
// one running test whose thread has the same name, if there is exactly one. The first charge
// stays.
void charge_stray_failure(std::string_view failing_os_thread, const std::string& message);

// For a crash handler: the one running test whose thread has that name, or null. Takes no lock
// and is async-signal-safe; the test may end meanwhile, so only for a process about to die.
const RunningTest* running_test_on_thread_named(std::string_view os_thread_name) noexcept;

// The operating-system name of the calling thread (at most 15 bytes), read once per thread.
const std::string& current_os_thread_name();
// For a thread that has just named itself: saves the read.
void remember_os_thread_name(std::string name);

}  // namespace flatland::harness::detail
