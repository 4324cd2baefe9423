#pragma once

// Fatal signals while tests run. A test that dereferences null, divides an integer by zero or
// recurses past its stack kills the process; without a word, nobody could tell which of
// thousands of tests did it. While a CrashHandling lives, the handler writes to standard error
// which thread crashed, the test it was running and why (a stack overflow, or the signal, its
// meaning and the address), and a short backtrace, then lets the process die by the same signal
// with its default action, so that the exit status shows the signal.
//
// The handler uses only async-signal-safe calls; what it needs is prepared beforehand, per
// process (the loaded code, for naming backtrace addresses) and per thread (CrashStack,
// CrashContext).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace flatland::harness::detail {

// What a crash listener learns, inside the signal handler.
struct CrashFacts {
    int signal = 0;
    std::string_view cause;        // "stack overflow", or the signal with its meaning
    std::string_view test_name;    // empty outside any test
    double test_seconds = 0;       // how long the test had been running
    std::string_view test_output;  // what the test had written to its capture
};

// The steady clock's time, read with clock_gettime(CLOCK_MONOTONIC), the clock behind it,
// which a signal handler may call.
std::chrono::steady_clock::time_point steady_clock_now_in_handler() noexcept;

// Called inside the signal handler after the report on standard error, on the crashing thread:
// async-signal-safe calls only.
using CrashListener = void (*)(const CrashFacts& facts, void* context);

// Handles SIGSEGV, SIGBUS, SIGFPE and SIGILL for its lifetime, each that still has its default
// action when it is created: a client's own handler, installed before, is left alone, and one
// installed later replaces this one. Afterwards each signal it took over gets its default action
// back, unless its handler was replaced meanwhile.
class CrashHandling {
  public:
    CrashHandling();
    ~CrashHandling();
    CrashHandling(const CrashHandling&) = delete;
    CrashHandling& operator=(const CrashHandling&) = delete;

    // One listener at a time (the JUnit report); nullptr removes it.
    static void set_listener(CrashListener listener, void* context) noexcept;

  private:
    std::array<bool, 4> handled_{};
};

// For a thread that runs tests, for its lifetime: an alternate signal stack, since a handler
// cannot run on a stack that has just overflowed (one the thread already has is kept), and the
// bounds of the thread's stack, which tell an overflow from any other fault.
class CrashStack {
  public:
    CrashStack();
    ~CrashStack();
    CrashStack(const CrashStack&) = delete;
    CrashStack& operator=(const CrashStack&) = delete;

  private:
    void* alternate_ = nullptr;
};

class CaptureBuffer;

// The test that the calling thread runs, for its lifetime, and the buffer that captures its
// output (may be null). Both must outlive it. A crash on a thread that runs no test is charged
// to the test that started it, when running_tests.hpp can tell which.
class CrashContext {
  public:
    // `started`: when the test started, on the steady clock.
    CrashContext(std::string_view test_name, const CaptureBuffer* capture,
                 std::chrono::steady_clock::time_point started) noexcept;
    ~CrashContext();
    CrashContext(const CrashContext&) = delete;
    CrashContext& operator=(const CrashContext&) = delete;
};

}  // namespace flatland::harness::detail
