#include "runner/execution/crash_handler.hpp"

#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include "core/failure_state.hpp"
#include "runner/descriptor_write.hpp"
#include "runner/execution/output_capture.hpp"
#include "runner/execution/running_tests.hpp"
#include "runner/execution/signal_safe_text.hpp"

namespace flatland::harness::detail {
namespace {

constexpr std::array<int, 4> fatal_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// What the handler knows of the crashing thread. Trivial and constant-initialised, so that the
// handler reads it without the thread-local machinery that may allocate on first use.
struct ThreadCrashState {
    std::string_view thread_name;
    std::string_view test_name;
    const CaptureBuffer* capture = nullptr;
    std::chrono::steady_clock::time_point test_started{};
    std::uintptr_t stack_low = 0;  // the thread's stack, without its guard; 0 when unknown
    std::uintptr_t stack_high = 0;
};
thread_local ThreadCrashState thread_state;

// Executable code of the loaded objects, for naming backtrace addresses: object and offset,
// which addr2line turns into functions and lines.
struct LoadedCode {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t bias = 0;
    const char* path = nullptr;
};
constexpr std::size_t max_loaded_code = 128;
std::array<LoadedCode, max_loaded_code> loaded_code;
std::size_t loaded_code_count = 0;
char executable_path[PATH_MAX + 1] = {};

std::atomic<bool> crashing{false};
std::atomic<CrashListener> listener{nullptr};
std::atomic<void*> listener_context{nullptr};

constexpr std::size_t backtrace_frames = 16;
// A recursion shows as one frame and a count; the walk stops after this many all the same.
constexpr std::size_t max_visited_frames = 4096;
// How far below the stack pointer a function may write: a fault that far from it is not the
// stack running out.
constexpr std::uintptr_t frame_reach = 64 * 1024;
// Below its lowest address a stack is guarded; the main thread's stack by the kernel's gap.
constexpr std::uintptr_t guard_reach = 1024 * 1024;

int collect_loaded_code(dl_phdr_info* info, std::size_t, void*) {
    const char* path = (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') ? info->dlpi_name
                                                                                  : executable_path;
    for (int i = 0; i < info->dlpi_phnum && loaded_code_count < max_loaded_code; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            loaded_code[loaded_code_count++] = {start, start + segment.p_memsz, info->dlpi_addr,
                                                path};
        }
    }
    return loaded_code_count < max_loaded_code ? 0 : 1;
}

void collect_loaded_code() {
    const ssize_t length = ::readlink("/proc/self/exe", executable_path, PATH_MAX);
    executable_path[length > 0 ? length : 0] = '\0';
    loaded_code_count = 0;
    ::dl_iterate_phdr(&collect_loaded_code, nullptr);
}

struct Registers {
    std::uintptr_t pc = 0;
    std::uintptr_t sp = 0;
    std::uintptr_t fp = 0;
};

Registers registers_of(const ucontext_t* context) {
    Registers registers;
#if defined(__x86_64__)
    registers.pc = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    registers.sp = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    registers.fp = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    registers.pc = context->uc_mcontext.pc;
    registers.sp = context->uc_mcontext.sp;
    registers.fp = context->uc_mcontext.regs[29];
#else
    static_cast<void>(context);
#endif
    return registers;
}

// A fault just below the stack's lowest address, where the stack pointer is, is the stack
// running into its guard.
bool is_stack_overflow(std::uintptr_t address, std::uintptr_t sp) {
    const ThreadCrashState& state = thread_state;
    if (state.stack_low == 0) {
        return false;
    }
    const bool near_stack_pointer = address + frame_reach >= sp && address <= sp + frame_reach;
    const bool at_stack_bottom =
        address < state.stack_low + frame_reach && address + guard_reach >= state.stack_low;
    return near_stack_pointer && at_stack_bottom;
}

std::string_view signal_name(int signal_number) {
    switch (signal_number) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
    }
    return "a fatal signal";
}

// What the signal means, from the kernel's reason code.
std::string_view signal_meaning(int signal_number, int code) {
    if (code <= 0) {
        return "sent by a process";
    }
    switch (signal_number) {
        case SIGSEGV:
            return code == SEGV_MAPERR   ? "invalid memory access: address not mapped"
                   : code == SEGV_ACCERR ? "invalid memory access: not permitted"
                                         : "invalid memory access";
        case SIGBUS:
            return code == BUS_ADRALN   ? "bus error: misaligned address"
                   : code == BUS_ADRERR ? "bus error: nonexistent physical address"
                                        : "bus error";
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return "arithmetic error: integer division by zero";
                case FPE_INTOVF:
                    return "arithmetic error: integer overflow";
                case FPE_FLTDIV:
                    return "arithmetic error: floating-point division by zero";
                case FPE_FLTINV:
                    return "arithmetic error: invalid floating-point operation";
            }
            return "arithmetic error";
        case SIGILL:
            return code == ILL_PRVOPC ? "illegal instruction: privileged opcode"
                                      : "illegal instruction";
    }
    return "fatal signal";
}

void append_code_address(SignalSafeText& out, std::size_t index, std::uintptr_t address,
                         std::uintptr_t lookup) {
    out.append(index < 10 ? "   " : "  ");
    out.append_decimal(index);
    out.append(": ");
    out.append_hex(address);
    for (std::size_t i = 0; i < loaded_code_count; ++i) {
        const LoadedCode& code = loaded_code[i];
        if (lookup >= code.start && lookup < code.end) {
            out.append(" (");
            out.append(code.path);
            out.append("+");
            out.append_hex(lookup - code.bias);
            out.append(")");
            break;
        }
    }
    out.append("\n");
}

void append_repeats(SignalSafeText& out, std::size_t repeats) {
    if (repeats > 0) {
        out.append("      ... and ");
        out.append_decimal(repeats);
        out.append(repeats == 1 ? " more call" : " more calls");
        out.append(" from the same place\n");
    }
}

// The faulting instruction, then the callers along the chain of frame pointers, read only
// where it lies inside the thread's stack above the stack pointer, which is always mapped.
void append_backtrace(SignalSafeText& out, const Registers& registers) {
    if (registers.pc == 0) {
        return;
    }
    out.append("crash backtrace (object+offset, for addr2line -f -e <object> <offset>):\n");
    append_code_address(out, 0, registers.pc, registers.pc);
    const ThreadCrashState& state = thread_state;
    if (state.stack_low == 0) {
        return;
    }
    const std::uintptr_t lower = std::max(registers.sp, state.stack_low);
    std::uintptr_t frame = registers.fp;
    std::uintptr_t previous = 0;
    std::size_t repeats = 0;  // of the previous caller, not shown (a recursion)
    std::size_t shown = 1;
    for (std::size_t visited = 1; visited < max_visited_frames && shown < backtrace_frames;
         ++visited) {
        if (frame < lower || frame + 2 * sizeof(std::uintptr_t) > state.stack_high ||
            frame % sizeof(std::uintptr_t) != 0) {
            break;
        }
        const auto* words = reinterpret_cast<const std::uintptr_t*>(frame);
        const std::uintptr_t return_address = words[1];
        if (return_address == 0) {
            break;
        }
        if (return_address == previous) {
            ++repeats;
        } else {
            append_repeats(out, repeats);
            repeats = 0;
            // Inside the call instruction, so that the offset names the calling line.
            append_code_address(out, shown++, return_address, return_address - 1);
            previous = return_address;
        }
        if (words[0] <= frame) {
            break;
        }
        frame = words[0];
    }
    append_repeats(out, repeats);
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

void on_fatal_signal(int signal_number, siginfo_t* info, void* raw_context) {
    const int saved_errno = errno;
    // One report: a second thread crashing meanwhile waits for the first to end the process.
    if (crashing.exchange(true)) {
        for (;;) {
            ::pause();
        }
    }
    const Registers registers = registers_of(static_cast<const ucontext_t*>(raw_context));
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const bool memory_fault = signal_number == SIGSEGV || signal_number == SIGBUS;
    const bool overflow = memory_fault && is_stack_overflow(address, registers.sp);
    const ThreadCrashState& state = thread_state;
    // A thread that runs no test of its own may be one that a test started.
    const RunningTest* const starter =
        state.test_name.empty() ? test_that_started_this_thread() : nullptr;
    const std::string_view test_name = starter != nullptr ? starter->test_name() : state.test_name;

    SignalSafeText cause;
    if (overflow) {
        cause.append("stack overflow");
    } else {
        cause.append(signal_name(signal_number));
        cause.append(" (");
        cause.append(signal_meaning(signal_number, info->si_code));
        cause.append(")");
    }

    SignalSafeText report;
    report.append("thread '");
    report.append(state.thread_name.empty() ? std::string_view("<unnamed>") : state.thread_name);
    if (overflow) {
        report.append("' overflowed its stack");
    } else {
        report.append("' received ");
        report.append(cause.view());
        if (info->si_code > 0) {
            report.append(memory_fault ? " accessing address " : " at instruction address ");
            report.append_hex(address);
        }
    }
    if (test_name.empty()) {
        report.append(" outside any test\n");
    } else {
        report.append(starter != nullptr ? " on a thread started by test '"
                                         : " while running test '");
        report.append(test_name);
        report.append("'\n");
    }
    append_backtrace(report, registers);
    report.write_to(STDERR_FILENO);
    // What the test wrote before it crashed would otherwise be lost with its capture. This
    // thread was the only one writing it, and it is here now. The capture of a test that
    // started this thread is not read: the test's own thread may be writing it.
    const std::string_view output =
        state.capture != nullptr ? state.capture->bytes_while_writer_stopped() : std::string_view();
    if (!output.empty()) {
        SignalSafeText heading;
        heading.append("---- ");
        heading.append(state.test_name);
        heading.append(" stdout ----\n");
        heading.write_to(STDERR_FILENO);
        write_all(STDERR_FILENO, output);
        write_all(STDERR_FILENO, output.ends_with('\n') ? "" : "\n");
    }

    if (const CrashListener notify = listener.load()) {
        const double seconds =
            test_name.empty()
                ? 0.0
                : seconds_since(starter != nullptr ? starter->started() : state.test_started);
        notify(CrashFacts{signal_number, cause.view(), test_name, seconds, output},
               listener_context.load());
    }

    // Die by the same signal with its default action: it is blocked while this handler runs
    // and is delivered on return (a fault would also recur at the faulting instruction).
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
    errno = saved_errno;
}

// Alternate stacks, kept for the next thread rather than unmapped: a run starts a thread per
// test, and mapping and unmapping a stack for each (the unmapping flushes every processor's
// address cache) costs more than the rest of starting a trivial test. Never destroyed: a test
// thread left running by a failed report may still return its stack.
class AlternateStacks {
  public:
    static AlternateStacks& instance() {
        static AlternateStacks* const stacks = new AlternateStacks;
        return *stacks;
    }

    // Room for the handler's text buffers and its calls, sanitizers included.
    static std::size_t size() { return std::max<std::size_t>(128 * 1024, 4 * SIGSTKSZ); }

    void* take() {
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                void* stack = free_.back();
                free_.pop_back();
                return stack;
            }
        }
        void* stack =
            ::mmap(nullptr, size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return stack == MAP_FAILED ? nullptr : stack;
    }

    void give_back(void* stack) {
        const std::lock_guard lock(mutex_);
        free_.push_back(stack);
    }

  private:
    std::mutex mutex_;
    std::vector<void*> free_;
};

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

CrashHandling::CrashHandling() {
    collect_loaded_code();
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
            struct sigaction default_action {};
            default_action.sa_handler = SIG_DFL;
            ::sigemptyset(&default_action.sa_mask);
            ::sigaction(fatal_signals[i], &default_action, nullptr);
        }
    }
}

void CrashHandling::set_listener(CrashListener new_listener, void* context) noexcept {
    listener_context.store(context);
    listener.store(new_listener);
}

CrashStack::CrashStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        AlternateStacks& stacks = AlternateStacks::instance();
        if (void* memory = stacks.take()) {
            stack_t alternate{};
            alternate.ss_sp = memory;
            alternate.ss_size = AlternateStacks::size();
            if (::sigaltstack(&alternate, nullptr) == 0) {
                alternate_ = memory;
            } else {
                stacks.give_back(memory);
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
            thread_state.stack_low = reinterpret_cast<std::uintptr_t>(low);
            thread_state.stack_high = thread_state.stack_low + size;
        }
        ::pthread_attr_destroy(&attributes);
    }
    thread_state.thread_name = core::detail::current_thread_name();
}

CrashStack::~CrashStack() {
    thread_state.stack_low = 0;
    thread_state.stack_high = 0;
    thread_state.thread_name = {};
    if (alternate_ != nullptr) {
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        ::sigaltstack(&disabled, nullptr);
        AlternateStacks::instance().give_back(alternate_);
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
