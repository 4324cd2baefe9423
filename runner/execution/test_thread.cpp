/*
 * Starts detached threads for tests. spawn_test_thread packs the name and the body into a
 * heap-allocated ThreadStart and passes it through pthread_create to test_thread_main, which takes
 * ownership, names the thread and runs the body. The stack size comes from the environment once
 * per process and is adjusted to what pthread accepts before each creation.
 */
#include "runner/execution/test_thread.hpp"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/failure.hpp"
#include "runner/io_error.hpp"

namespace flatland::harness {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

extern "C" void* test_thread_main(void* raw_start) {
    // Owning the start data here frees it, with the body and its captures, when the thread
    // function ends.
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw_start));
    ::pthread_setname_np(::pthread_self(), os_thread_name(start->name).c_str());
    // Moves the name away, so the operating system's name has to be set from it first.
    core::set_current_thread_name(std::move(start->name));
    start->body();
    return nullptr;
}

}  // namespace

std::size_t stack_size_from(const char* value) {
    if (value == nullptr) {
        return default_test_stack_size;
    }
    const std::string_view text(value);
    std::size_t size = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), size);
    // The whole value must be a number: "4096k" stops at the k, and an empty or overflowing value
    // gives an error code, so each falls back to the default. "0" is accepted and raised to the
    // minimum later.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        return default_test_stack_size;
    }
    return size;
}

namespace {

// pthread refuses sizes below its minimum; some systems also want whole pages.
std::size_t usable_stack_size(std::size_t requested) {
    const std::size_t minimum = PTHREAD_STACK_MIN;
    std::size_t size = requested < minimum ? minimum : requested;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) {
        const auto page_size = static_cast<std::size_t>(page);
        // Rounds up to a whole page: with 4096-byte pages, 20000 becomes 20480. The second
        // condition keeps a size near SIZE_MAX from wrapping round to a tiny one.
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

std::size_t test_stack_size() {
    // Later changes to the environment variable have no effect, since the static is initialized
    // once.
    static const std::size_t size = stack_size_from(std::getenv(min_stack_variable));
    return size;
}

std::string os_thread_name(std::string_view name) {
    constexpr std::size_t limit = 15;
    if (name.size() <= limit) {
        return std::string(name);
    }
    // name[end] is the first byte to be dropped. With 14 ASCII letters followed by a two-byte
    // character, byte 15 is a continuation byte, so end steps back to 14 and the whole character
    // goes.
    std::size_t end = limit;
    // Step back over continuation bytes so that the cut lands on a character boundary.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(name.substr(0, end));
}

void spawn_test_thread(std::string name, std::function<void()> body) {
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes); error != 0) {
        fail_spawn(error);
    }
    // Destroys the attributes on every way out, including when fail_spawn throws.
    const std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> attributes_guard(
        &attributes, ::pthread_attr_destroy);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (const int error =
            ::pthread_attr_setstacksize(&attributes, usable_stack_size(test_stack_size()));
        error != 0) {
        fail_spawn(error);
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(body)});
    pthread_t thread;
    // Passes the pointer without giving up ownership yet, so a failed creation still frees the
    // start data.
    if (const int error = ::pthread_create(&thread, &attributes, test_thread_main, start.get());
        error != 0) {
        fail_spawn(error);
    }
    // The new thread owns it now.
    static_cast<void>(start.release());
}

}  // namespace flatland::harness
