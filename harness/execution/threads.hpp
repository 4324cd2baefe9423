#pragma once

// Threads for tests: named after the test and with a stack of a chosen size.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// A running test's thread. The run joins it once the test's result is in, so that no test
// thread outlives a run that ended normally. Dropped without a join (the report failed while
// tests were running), it is detached and keeps running, and test_thread_abandoned() says so
// for the rest of the process.
class TestThread {
  public:
    // Starts `body` on a new thread whose name, for failure reports, is `name` (the operating
    // system gets os_thread_name's), with a stack of at least `stack_size` bytes. Creation
    // failure is a failed check on the calling thread.
    TestThread(std::string name, std::size_t stack_size, std::function<void()> body);
    ~TestThread();

    TestThread(TestThread&& other) noexcept;
    TestThread& operator=(TestThread&& other) noexcept;
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    // Waits until the thread has ended.
    void join() noexcept;

  private:
    void abandon() noexcept;

    pthread_t thread_{};
    bool joinable_ = false;
};

// Whether a test thread was left running (and may still run) in this process.
bool test_thread_abandoned() noexcept;

// The operating-system name of the test thread numbered `serial`: as much of `name` as fits
// whole UTF-8 characters into the system's 15 bytes beside "~<serial in base 36>". Unique for
// each serial, so a thread a test starts (which inherits the name) leads back to one test.
std::string os_thread_name(std::string_view name, std::uint64_t serial);

}  // namespace flatland::harness::detail
