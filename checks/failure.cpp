#include <cxxabi.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include <flatland/check.hpp>
#include <flatland/failure.hpp>

#include "backtrace.hpp"
#include "backtrace_variable.hpp"
#include "checks_internal.hpp"

namespace flatland::core::detail {
namespace {

thread_local int failure_count = 0;
thread_local std::optional<std::string> thread_name;
thread_local bool failures_caught = false;
// Set while a failure thrown by throw_leavably is on its way; the frame it points into is
// alive until the failure is caught somewhere (phase two of the unwinding destroys the scope
// that clears it) or the thread is left through it.
thread_local std::jmp_buf* leave_point = nullptr;
// The first failure a non-fatal check recorded in the current test, until the harness takes it.
thread_local std::optional<RecordedFailure> first_recorded;
thread_local int tear_down_depth = 0;

// The one-time note and the backtrace mode are the only process-wide failure state.
std::atomic<bool> note_pending{true};
// -1 while undecided, otherwise a BacktraceMode.
std::atomic<int> decided_mode{-1};
std::atomic<UnownedFailureHandler> unowned_failure_handler{nullptr};

// Straight to the process's standard error, bypassing any capture: used only right before
// the process aborts, when a capture buffer would never be shown.
void write_to_stderr_descriptor(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void append_decimal(std::string& out, std::uint32_t value) {
    append_text_form(out, value);
}

struct PendingReport {
    std::string_view message;
    Location where;
    BacktraceMode mode;
    std::string text;
};

// One line per live context, outermost first.
void append_context_lines(std::string& report) {
    std::vector<const ContextFrame*> frames;
    for (const ContextFrame* frame = innermost_context; frame != nullptr; frame = frame->outer()) {
        frames.push_back(frame);
    }
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        report += "context: ";
        try {
            (*frame)->write(report);
        } catch (...) {
            report += "<the context threw ";
            report += describe_current_exception();
            report += '>';
        }
        report += '\n';
    }
}

void write_pending_report(void* context) {
    auto& pending = *static_cast<PendingReport*>(context);
    pending.text = failure_report(pending.message, pending.where, pending.mode);
}

struct LeavePointScope {
    LeavePointScope(const LeavePointScope&) = delete;
    LeavePointScope& operator=(const LeavePointScope&) = delete;
    explicit LeavePointScope(std::jmp_buf& point) noexcept { leave_point = &point; }
    ~LeavePointScope() { leave_point = nullptr; }
};

// Throws the failure from a frame that a terminate handler can come back to when nothing
// catches it: the unwinder then leaves every frame in place and calls std::terminate, whose
// handler jumps back here, and the thread is ended by pthread_exit's unwinding, which runs the
// destructors that a catch would have run. A failure that something catches (std::async's task,
// a catch (...)) unwinds through this frame as usual.
[[noreturn, gnu::noinline]] void throw_leavably(std::string_view message, Location where) {
    std::jmp_buf point;
    if (setjmp(point) != 0) {
        ::pthread_exit(nullptr);
    }
    const LeavePointScope scope(point);
    throw CheckFailure(std::string(message), where);
}

}  // namespace

void set_failures_caught_on_this_thread(bool caught) noexcept {
    failures_caught = caught;
}

bool can_leave_thread_after_uncaught_failure() noexcept {
    return leave_point != nullptr;
}

void leave_thread_after_uncaught_failure() noexcept {
    std::longjmp(*leave_point, 1);
}

BacktraceMode backtrace_mode() {
    const int known = decided_mode.load(std::memory_order_relaxed);
    if (known >= 0) {
        return static_cast<BacktraceMode>(known);
    }
    BacktraceMode mode = BacktraceMode::Short;
    const char* value = std::getenv(backtrace_variable.data());
    if (value == nullptr || std::string_view(value) == "0") {
        mode = BacktraceMode::None;
    } else if (std::string_view(value) == "full") {
        mode = BacktraceMode::Full;
    }
    // Two threads failing at once may both read the variable; they arrive at the same mode.
    decided_mode.store(static_cast<int>(mode), std::memory_order_relaxed);
    return mode;
}

bool backtrace_note_pending() noexcept {
    return note_pending.load();
}

void set_backtrace_note_pending(bool pending) noexcept {
    note_pending.store(pending);
}

std::string failure_report(std::string_view message, Location where, BacktraceMode mode) {
    std::string report;
    report.reserve(message.size() + 128);
    report += "thread '";
    report += current_thread_name();
    report += "' panicked at '";
    report += message;
    report += "', ";
    report += where.file;
    report += ':';
    append_decimal(report, where.line);
    report += ':';
    append_decimal(report, where.column);
    report += '\n';
    append_context_lines(report);
    if (mode == BacktraceMode::None) {
        if (note_pending.exchange(false)) {
            report += "note: run with `";
            report += backtrace_variable;
            report += "=1` environment variable to display a backtrace\n";
        }
    } else {
        append_backtrace(report, mode);
    }
    return report;
}

void failure_handled() noexcept {
    if (failure_count > 0) {
        --failure_count;
    }
}

int failures_in_progress() noexcept {
    return failure_count;
}

void set_current_thread_name(std::string name) {
    thread_name = std::move(name);
}

std::string_view current_thread_name() noexcept {
    return thread_name ? std::string_view(*thread_name) : std::string_view("<unnamed>");
}

void set_unowned_failure_handler(UnownedFailureHandler handler) noexcept {
    unowned_failure_handler.store(handler);
}

std::optional<RecordedFailure> take_recorded_failure() noexcept {
    return std::exchange(first_recorded, std::nullopt);
}

int compare_c_strings(const char* left, const char* right) noexcept {
    if (left == nullptr || right == nullptr) {
        return left == right ? 0 : (left == nullptr ? -1 : 1);
    }
    return std::strcmp(left, right);
}

std::string comparison_message(std::string_view symbol, std::string_view left,
                               std::string_view right) {
    std::string message = "assertion failed: `(left ";
    message += symbol;
    message += " right)`\n  left: `";
    message += left;
    message += "`,\n right: `";
    message += right;
    message += '`';
    return message;
}

std::string near_message(std::string_view left, std::string_view right, std::string_view tolerance,
                         std::string_view difference) {
    std::string message = "assertion failed: `(|left - right| <= tolerance)`\n       left: `";
    message += left;
    message += "`,\n      right: `";
    message += right;
    message += "`,\n difference: `";
    message += difference;
    message += "`,\n  tolerance: `";
    message += tolerance;
    message += '`';
    return message;
}

std::string demangled_name(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string describe_current_exception() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) {
        return "unknown exception";
    }
    std::string text = demangled_name(*type);
    text += ": ";
    try {
        throw;
    } catch (const std::exception& exception) {
        text += exception.what();
    } catch (...) {
        text += "unknown exception";
    }
    return text;
}

struct HeldFailure {
    std::string text;
};

namespace {

// The failures of checks whose reporters have not run yet: one at a time, unless a check
// fails while another failed check's message is built. One whose message threw stays until
// the thread ends.
thread_local std::list<HeldFailure> held_failures;

std::string take_failure(CheckResult failure) {
    const auto held = std::find_if(held_failures.rbegin(), held_failures.rend(),
                                   [&](const HeldFailure& each) { return &each == failure; });
    std::string text = std::move(held->text);
    held_failures.erase(std::next(held).base());
    return text;
}

}  // namespace

CheckResult hold_failure(std::string text) {
    return &held_failures.emplace_back(HeldFailure{std::move(text)});
}

CheckResult hold_failure(const char* text) {
    return hold_failure(std::string(text));
}

CheckResult throws_failure(std::string_view expression, std::string_view expected,
                           std::string_view thrown) {
    std::string message = "assertion failed: `";
    message += expression;
    message += "` throws `";
    message += expected;
    message += "`\n expected: ";
    message += expected;
    message += "\n   thrown: ";
    message += thrown;
    return hold_failure(std::move(message));
}

CheckResult no_throw_failure(std::string_view expression, std::string_view thrown) {
    std::string message = "assertion failed: `";
    message += expression;
    message += "` throws nothing\n thrown: ";
    message += thrown;
    return hold_failure(std::move(message));
}

namespace {

std::string with_message(CheckResult failure, const Message& message) {
    std::string text = take_failure(failure);
    if (!message.text().empty()) {
        text += ": ";
        text += message.text();
    }
    return text;
}

}  // namespace

void fail_check(std::string_view message, Location where) {
    if (tear_down_depth > 0) {
        record_failure(message, where);
        return;
    }
    fail(message, where);
}

void FatalCheck::operator=(MessageStart) const {
    fail_check(take_failure(failure), where);
}

void FatalCheck::operator=(const Message& message) const {
    fail_check(with_message(failure, message), where);
}

void NonFatalCheck::operator=(MessageStart) const {
    record_failure(take_failure(failure), where);
}

void NonFatalCheck::operator=(const Message& message) const {
    record_failure(with_message(failure, message), where);
}

TearDownScope::TearDownScope() noexcept {
    ++tear_down_depth;
}

TearDownScope::~TearDownScope() {
    --tear_down_depth;
}

}  // namespace flatland::core::detail

namespace flatland::core {

[[noreturn]] void fail(std::string_view message, Location where) {
    const int count = ++detail::failure_count;
    if (count > 2) {
        detail::write_to_stderr_descriptor("thread panicked while processing panic. aborting.\n");
        std::abort();
    }
    const detail::BacktraceMode mode =
        count >= 2 ? detail::BacktraceMode::Full : detail::backtrace_mode();
    // Through the end marker, so that short backtraces leave out the frames of the report.
    detail::PendingReport pending{message, where, mode, {}};
    detail::call_at_backtrace_end(&detail::write_pending_report, &pending);
    const std::string& report = pending.text;
    if (count == 2) {
        // A failure while unwinding from another: the process ends here, so a capture buffer
        // would never be shown; the report goes straight to standard error.
        detail::write_to_stderr_descriptor(report);
        detail::write_to_stderr_descriptor("thread panicked while panicking. aborting.\n");
        std::abort();
    }
    // Through std::cerr, so that the harness's per-thread capture receives it. Write errors
    // are dropped.
    std::cerr.write(report.data(), static_cast<std::streamsize>(report.size()));
    std::cerr.flush();
    std::cerr.clear();
    if (!detail::failures_caught) {
        detail::throw_leavably(message, where);
    }
    throw CheckFailure(std::string(message), where);
}

void record_failure(std::string_view message, Location where) {
    const detail::BacktraceMode mode = detail::backtrace_mode();
    detail::PendingReport pending{message, where, mode, {}};
    detail::call_at_backtrace_end(&detail::write_pending_report, &pending);
    std::cerr.write(pending.text.data(), static_cast<std::streamsize>(pending.text.size()));
    std::cerr.flush();
    std::cerr.clear();
    if (!detail::failures_caught) {
        if (const auto handler = detail::unowned_failure_handler.load()) {
            handler(std::string(message));
            return;
        }
    }
    // A tear-down that runs while the test is already leaving by a failure or an exception
    // comes after that first failure, which the harness catches and keeps.
    const bool leaving_already = detail::tear_down_depth > 0 && std::uncaught_exceptions() > 0;
    if (!detail::first_recorded && !leaving_already) {
        detail::first_recorded = detail::RecordedFailure{std::string(message), where};
    }
}

}  // namespace flatland::core
