#include "execution/threads.hpp"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include <flatland/failure.hpp>

#include "checks_internal.hpp"
#include "execution/crash_handler.hpp"
#include "execution/running_tests.hpp"
#include "io_error.hpp"
#include "utf8.hpp"

namespace flatland::harness::detail {
namespace {

std::atomic<bool> abandoned{false};

constexpr std::size_t guard_size = 64 * 1024;

// Numbers test threads in the order they start, for their operating-system names.
std::atomic<std::uint64_t> next_thread_serial{0};

struct ThreadStart {
    std::string name;
    std::uint64_t serial;
    std::function<void()> body;
};

extern "C" void* test_thread_main(void* raw_start) {
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw_start));
    std::string os_name = os_thread_name(start->name, start->serial);
    ::pthread_setname_np(::pthread_self(), os_name.c_str());
    remember_os_thread_name(std::move(os_name));
    core::detail::set_current_thread_name(std::move(start->name));
    core::detail::set_failures_caught_on_this_thread(true);
    const CrashStack crash_stack;
    start->body();
    return nullptr;
}

}  // namespace

namespace {

// pthread refuses sizes below its minimum; some systems also want whole pages.
std::size_t usable_stack_size(std::size_t requested) {
    const std::size_t minimum = PTHREAD_STACK_MIN;
    std::size_t size = requested < minimum ? minimum : requested;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) {
        const auto page_size = static_cast<std::size_t>(page);
        if (size % page_size != 0 && size <= SIZE_MAX - page_size) {
            size += page_size - size % page_size;
        }
    }
    return size;
}

[[noreturn]] void fail_spawn(int error_number) {
    core::fail("failed to spawn thread: " + std::string(IoError::from_errno(error_number).what()),
               FLATLAND_HERE);
}

}  // namespace

std::string os_thread_name(std::string_view name, std::uint64_t serial) {
    // The serial in base 36 after the last '~': no two threads of a process share it, so no two
    // running tests share a name, however long a prefix their names share.
    std::string suffix;
    do {
        suffix.insert(suffix.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[serial % 36]);
        serial /= 36;
    } while (serial != 0);
    suffix.insert(suffix.begin(), '~');
    constexpr std::size_t limit = 15;
    const std::size_t prefix_limit = limit - suffix.size();
    std::size_t end = 0;
    // Whole characters only.
    while (end < name.size()) {
        const std::size_t length = first_utf8_sequence(name.substr(end)).length;
        if (end + length > prefix_limit) {
            break;
        }
        end += length;
    }
    return std::string(name.substr(0, end)) + suffix;
}

TestThread::TestThread(std::string name, std::size_t stack_size, std::function<void()> body) {
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes); error != 0) {
        fail_spawn(error);
    }
    const std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> attributes_guard(
        &attributes, ::pthread_attr_destroy);
    if (const int error = ::pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
        error != 0) {
        fail_spawn(error);
    }
    // A frame larger than the guard could step over it into other memory instead of faulting
    // as an overflow; the guard costs address space only.
    ::pthread_attr_setguardsize(&attributes, guard_size);
    auto start = std::make_unique<ThreadStart>(
        ThreadStart{std::move(name), next_thread_serial.fetch_add(1), std::move(body)});
    if (const int error = ::pthread_create(&thread_, &attributes, test_thread_main, start.get());
        error != 0) {
        fail_spawn(error);
    }
    // The new thread owns it now.
    static_cast<void>(start.release());
    joinable_ = true;
}

TestThread::TestThread(TestThread&& other) noexcept
    : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}

TestThread& TestThread::operator=(TestThread&& other) noexcept {
    if (this != &other) {
        abandon();
        thread_ = other.thread_;
        joinable_ = std::exchange(other.joinable_, false);
    }
    return *this;
}

TestThread::~TestThread() {
    abandon();
}

void TestThread::abandon() noexcept {
    if (joinable_) {
        abandoned.store(true, std::memory_order_relaxed);
        ::pthread_detach(thread_);
        joinable_ = false;
    }
}

void TestThread::join() noexcept {
    if (joinable_) {
        ::pthread_join(thread_, nullptr);
        joinable_ = false;
    }
}

bool test_thread_abandoned() noexcept {
    return abandoned.load(std::memory_order_relaxed);
}

}  // namespace flatland::harness::detail
