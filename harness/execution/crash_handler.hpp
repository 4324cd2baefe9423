#pragma once

// Fatal signals while tests run. A test that dereferences null, divides an integer by zero or
// recurses past its stack kills the process; without a word, nobody could tell which of
// thousands of tests did it. While a CrashHandling lives, the handler writes to standard error
// which thread crashed, the test it was running and why (a stack overflow, or the signal, its
// meaning and the address), and a short backtrace, then lets the process die by the same signal
// with its default action, so that the exit status shows the signal. One crash is reported: a
// thread that crashes meanwhile waits for that report to end the process.
//
// The handler uses only async-signal-safe calls; what it needs is prepared beforehand, per
// process (the loaded code, for naming backtrace addresses) and per thread (CrashStack,
// CrashContext).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// What a crash listener learns, inside the signal handler.
struct CrashFacts {
    int signal = 0;
    std::string_view cause;        // "stack overflow", or the signal with its meaning
    std::string_view test_name;    // empty outside any test
    double test_seconds = 0;       // how long the test had been running
    std::string_view test_output;  // what the test had written to its capture
    // The report's lines (the first line and the backtrace, without the test's output), as
    // written to standard error unless that is turned off.
    std::string_view report;
};

// The steady clock's time, read with clock_gettime(CLOCK_MONOTONIC), the clock behind it,
// which a signal handler may call.
std::chrono::steady_clock::time_point steady_clock_now_in_handler() noexcept;

// How long the handler may take. A report that never ends (a listener that deadlocks, a write
// that blocks) would keep the crashed process, and whoever waits for it, alive for ever: an
// alarm armed when the handler starts ends the process by the crash's signal after `report`. A
// thread that crashes while another's crash is reported waits `second_crash` for that report to
// end the process, longer than the alarm by default, then dies by its own signal.
struct CrashTimeLimits {
    std::chrono::seconds report{3};  // whole seconds, as alarm(2) counts them; at least one
    std::chrono::milliseconds second_crash{5000};
};

// Called inside the signal handler after the report on standard error, on the crashing thread:
// async-signal-safe calls only.
using CrashListener = void (*)(const CrashFacts& facts, void* context);

// Handles SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT for its lifetime, each that still has its
// default action when it is created: a client's own handler, installed before, is left alone, and
// one installed later replaces this one. Only in the process that created it: a child that a test
// forks dies by the signal without a report and without telling the listener. Afterwards each
// signal it took over gets its default action back, unless its handler was replaced meanwhile. A
// crash being reported also takes SIGALRM and the process's alarm (see CrashTimeLimits).
class CrashHandling {
  public:
    CrashHandling();
    ~CrashHandling();
    CrashHandling(const CrashHandling&) = delete;
    CrashHandling& operator=(const CrashHandling&) = delete;

    // One listener at a time (the JUnit report); nullptr removes it.
    static void set_listener(CrashListener listener, void* context) noexcept;

    // Tests shorten them; real runs keep the defaults.
    static void set_time_limits(CrashTimeLimits limits) noexcept;

    // Off: the listener alone learns of a crash, nothing goes to standard error (a worker
    // process, whose supervisor reports its crashes). On by default.
    static void set_report_to_standard_error(bool on) noexcept;

  private:
    std::array<bool, 5> handled_{};
};

// For a process that a test ends on its own, by exit() say, on the thread that ends it: reports
// it as a crash is reported, with `cause` ("called exit with status 0") in place of the signal
// and no backtrace: "thread 't' called exit with status 0 while running test 't'", the test's
// captured output, and the listener told. Returns the test charged: the one the calling thread
// runs, or the one that started it; empty when neither is known. While a crash is being
// reported it waits as a second crash does, and returns empty.
std::string_view report_test_ending_process(std::string_view cause) noexcept;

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
    std::string thread_name_;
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
