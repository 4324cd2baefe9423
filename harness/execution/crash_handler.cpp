#include "execution/crash_handler.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "checks_internal.hpp"
#include "descriptor_write.hpp"
#include "execution/alternate_stack_pool.hpp"
#include "execution/loaded_code_map.hpp"
#include "execution/output_capture.hpp"
#include "execution/running_tests.hpp"
#include "execution/signal_description.hpp"
#include "execution/signal_safe_text.hpp"
#include "execution/stack_walk.hpp"

namespace flatland::harness::detail {
namespace {

constexpr std::array<int, 5> fatal_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the handler knows of the crashing thread. Trivial and constant-initialised, so that the
// handler reads it without the thread-local machinery that may allocate on first use.
struct ThreadCrashState {
    std::string_view thread_name;
    std::string_view test_name;
    const CaptureBuffer* capture = nullptr;
    std::chrono::steady_clock::time_point test_started{};
    ThreadStack stack;
};
thread_local ThreadCrashState thread_state;

std::atomic<bool> crashing{false};
std::atomic<pid_t> handling_process{0};  // the one that created the handling: the run's
std::atomic<int> reported_signal{0};     // of the crash being reported, for the alarm
std::atomic<CrashListener> listener{nullptr};
std::atomic<bool> report_to_standard_error{true};
std::atomic<void*> listener_context{nullptr};
std::atomic<unsigned> report_seconds{static_cast<unsigned>(CrashTimeLimits{}.report.count())};
std::atomic<long> second_crash_milliseconds{
    static_cast<long>(CrashTimeLimits{}.second_crash.count())};

// How far below the stack pointer a function may write: a fault that far from it is not the
// stack running out.
constexpr std::uintptr_t frame_reach = 64 * 1024;
// Below its lowest address a stack is guarded; the main thread's stack by the kernel's gap.
constexpr std::uintptr_t guard_reach = 1024 * 1024;

// A fault just below the stack's lowest address, where the stack pointer is, is the stack
// running into its guard.
bool is_stack_overflow(std::uintptr_t address, std::uintptr_t sp, const ThreadStack& stack) {
    if (stack.low == 0) {
        return false;
    }
    const bool near_stack_pointer = address + frame_reach >= sp && address <= sp + frame_reach;
    const bool at_stack_bottom =
        address < stack.low + frame_reach && address + guard_reach >= stack.low;
    return near_stack_pointer && at_stack_bottom;
}

// The running test whose thread has the calling thread's operating-system name, as a thread
// that a test started inherits it; null when it cannot be told.
const RunningTest* test_that_started_this_thread() {
    char own_name[16] = {};
    if (::prctl(PR_GET_NAME, own_name) != 0) {
        return nullptr;
    }
    return running_test_on_thread_named(own_name);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(steady_clock_now_in_handler() - start).count();
}

void restore_default_action(int signal_number) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
}

void unblock(int signal_number) {
    sigset_t signals;
    ::sigemptyset(&signals);
    ::sigaddset(&signals, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// The report has not ended in time. The process dies at once by the crash's signal, unblocked
// first: this may be the reporting thread, which the handler runs with it blocked.
void on_report_alarm(int) {
    const int signal_number = reported_signal.load();
    restore_default_action(signal_number);
    unblock(signal_number);
    ::raise(signal_number);
}

// The alarm goes to a thread that does not block SIGALRM; this one, at least, does not.
void arm_report_alarm(int signal_number) {
    reported_signal.store(signal_number);
    struct sigaction action {};
    action.sa_handler = &on_report_alarm;
    action.sa_flags = SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    unblock(SIGALRM);
    ::alarm(report_seconds.load());
}

// A second crash while the first is reported: that report ends the process, normally long
// before this wait does; the wait bounds it should the alarm not.
void wait_for_the_first_report() {
    const long milliseconds = second_crash_milliseconds.load();
    timespec left{milliseconds / 1000, milliseconds % 1000 * 1'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The crash as the report tells it.
struct Crash {
    int signal_number = 0;
    bool memory_fault = false;  // SIGSEGV or SIGBUS: the address is the data's, not the code's
    bool overflow = false;
    SignalSafeText cause;        // "stack overflow", or the signal with its meaning
    std::string_view test_name;  // empty outside any test
    // The test that started this thread, when it runs none of its own: its capture is not read,
    // since the test's own thread may be writing it.
    const RunningTest* starter = nullptr;
};

void describe(Crash& crash, int signal_number, const siginfo_t& info, const Registers& registers) {
    const ThreadCrashState& state = thread_state;
    crash.signal_number = signal_number;
    const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
    crash.memory_fault = crash.signal_number == SIGSEGV || crash.signal_number == SIGBUS;
    crash.overflow = crash.memory_fault && is_stack_overflow(address, registers.sp, state.stack);
    crash.starter = state.test_name.empty() ? test_that_started_this_thread() : nullptr;
    crash.test_name = crash.starter != nullptr ? crash.starter->test_name() : state.test_name;
    if (crash.overflow) {
        crash.cause.append("stack overflow");
    } else {
        crash.cause.append(signal_name(crash.signal_number));
        crash.cause.append(" (");
        crash.cause.append(signal_meaning(crash.signal_number, info.si_code));
        crash.cause.append(")");
    }
}

void append_thread_name(SignalSafeText& report) {
    const std::string_view name = thread_state.thread_name;
    report.append("thread '");
    report.append(name.empty() ? std::string_view("<unnamed>") : name);
    report.append("'");
}

// The end of a report's first line: which test the thread belongs to.
void append_whose_thread(SignalSafeText& report, const Crash& crash) {
    if (crash.test_name.empty()) {
        report.append(" outside any test\n");
    } else {
        report.append(crash.starter != nullptr ? " on a thread started by test '"
                                               : " while running test '");
        report.append(crash.test_name);
        report.append("'\n");
    }
}

// "thread 'main' received SIGSEGV (...) accessing address 0x0 while running test 't'", and the
// backtrace.
void write_report(SignalSafeText& report, const Crash& crash, const siginfo_t& info,
                  const Registers& registers) {
    const ThreadCrashState& state = thread_state;
    append_thread_name(report);
    if (crash.overflow) {
        report.append(" overflowed its stack");
    } else {
        report.append(" received ");
        report.append(crash.cause.view());
        if (info.si_code > 0) {
            report.append(crash.memory_fault ? " accessing address " : " at instruction address ");
            report.append_hex(reinterpret_cast<std::uintptr_t>(info.si_addr));
        }
    }
    append_whose_thread(report, crash);
    append_backtrace(report, registers, state.stack);
    if (report_to_standard_error.load()) {
        report.write_to(STDERR_FILENO);
    }
}

// What the test wrote before it crashed, which would otherwise be lost with its capture. This
// thread was the only one writing it, and it is here now. Returns it.
std::string_view write_test_output() {
    const ThreadCrashState& state = thread_state;
    const std::string_view output =
        state.capture != nullptr ? state.capture->bytes_while_writer_stopped() : std::string_view();
    if (!output.empty() && report_to_standard_error.load()) {
        SignalSafeText heading;
        heading.append("---- ");
        heading.append(state.test_name);
        heading.append(" stdout ----\n");
        heading.write_to(STDERR_FILENO);
        write_all(STDERR_FILENO, output);
        write_all(STDERR_FILENO, output.ends_with('\n') ? "" : "\n");
    }
    return output;
}

void notify_listener(const Crash& crash, std::string_view output, std::string_view report) {
    if (const CrashListener notify = listener.load()) {
        const std::chrono::steady_clock::time_point started =
            crash.starter != nullptr ? crash.starter->started() : thread_state.test_started;
        const double seconds = crash.test_name.empty() ? 0.0 : seconds_since(started);
        notify(CrashFacts{crash.signal_number, crash.cause.view(), crash.test_name, seconds, output,
                          report},
               listener_context.load());
    }
}

void on_fatal_signal(int signal_number, siginfo_t* info, void* raw_context) {
    const int saved_errno = errno;
    // A child that a test forked has the handler too, but no run to report on: it dies as it
    // would without the harness, and its parent's report stays as it is.
    const bool forked_child = ::getpid() != handling_process.load();
    // One report: a thread that crashes meanwhile waits for it to end the process.
    if (!forked_child && crashing.exchange(true)) {
        wait_for_the_first_report();
    } else if (!forked_child) {
        arm_report_alarm(signal_number);
        const Registers registers = registers_of(*static_cast<const ucontext_t*>(raw_context));
        Crash crash;
        describe(crash, signal_number, *info, registers);
        SignalSafeText report;
        write_report(report, crash, *info, registers);
        notify_listener(crash, write_test_output(), report.view());
    }
    // Die by the same signal with its default action: it is blocked while this handler runs and
    // is delivered on return, where the crash happened (a fault would also recur there).
    restore_default_action(signal_number);
    ::raise(signal_number);
    errno = saved_errno;
}

bool has_default_action(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool is_this_handler(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &on_fatal_signal;
}

}  // namespace

std::chrono::steady_clock::time_point steady_clock_now_in_handler() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

std::string_view report_test_ending_process(std::string_view cause) noexcept {
    if (crashing.exchange(true)) {
        wait_for_the_first_report();
        return {};
    }
    Crash crash;
    crash.cause.append(cause);
    crash.starter = thread_state.test_name.empty() ? test_that_started_this_thread() : nullptr;
    crash.test_name =
        crash.starter != nullptr ? crash.starter->test_name() : thread_state.test_name;
    SignalSafeText report;
    append_thread_name(report);
    report.append(" ");
    report.append(cause);
    append_whose_thread(report, crash);
    if (report_to_standard_error.load()) {
        report.write_to(STDERR_FILENO);
    }
    notify_listener(crash, write_test_output(), report.view());
    return crash.test_name;
}

CrashHandling::CrashHandling() {
    handling_process.store(::getpid());
    map_loaded_code();
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(fatal_signals[i], nullptr, &current) != 0 || !has_default_action(current)) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_sigaction = &on_fatal_signal;
        handler.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&handler.sa_mask);
        handled_[i] = ::sigaction(fatal_signals[i], &handler, nullptr) == 0;
    }
}

CrashHandling::~CrashHandling() {
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        struct sigaction current {};
        if (handled_[i] && ::sigaction(fatal_signals[i], nullptr, &current) == 0 &&
            is_this_handler(current)) {
            restore_default_action(fatal_signals[i]);
        }
    }
}

void CrashHandling::set_listener(CrashListener new_listener, void* context) noexcept {
    listener_context.store(context);
    listener.store(new_listener);
}

void CrashHandling::set_time_limits(CrashTimeLimits limits) noexcept {
    report_seconds.store(static_cast<unsigned>(std::max<long long>(limits.report.count(), 1)));
    second_crash_milliseconds.store(static_cast<long>(limits.second_crash.count()));
}

void CrashHandling::set_report_to_standard_error(bool on) noexcept {
    report_to_standard_error.store(on);
}

CrashStack::CrashStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        AlternateStackPool& pool = AlternateStackPool::instance();
        if (void* memory = pool.take()) {
            stack_t alternate{};
            alternate.ss_sp = memory;
            alternate.ss_size = AlternateStackPool::stack_size();
            if (::sigaltstack(&alternate, nullptr) == 0) {
                alternate_ = memory;
            } else {
                pool.give_back(memory);
            }
        }
    }
    // Asked rather than worked out from the stack size: the thread's static thread-local data
    // takes its share of the stack first, far more than usual under a sanitizer.
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
            thread_state.stack.low = reinterpret_cast<std::uintptr_t>(low);
            thread_state.stack.high = thread_state.stack.low + size;
        }
        ::pthread_attr_destroy(&attributes);
    }
    // A copy of its own: exit() destroys the thread's thread-local objects, the name among
    // them, before a report of that exit is written.
    thread_name_ = core::detail::current_thread_name();
    thread_state.thread_name = thread_name_;
}

CrashStack::~CrashStack() {
    thread_state.stack = {};
    thread_state.thread_name = {};
    if (alternate_ != nullptr) {
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        ::sigaltstack(&disabled, nullptr);
        AlternateStackPool::instance().give_back(alternate_);
    }
}

CrashContext::CrashContext(std::string_view test_name, const CaptureBuffer* capture,
                           std::chrono::steady_clock::time_point started) noexcept {
    thread_state.test_name = test_name;
    thread_state.capture = capture;
    thread_state.test_started = started;
}

CrashContext::~CrashContext() {
    thread_state.test_name = {};
    thread_state.capture = nullptr;
}

}  // namespace flatland::harness::detail
