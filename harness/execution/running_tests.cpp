#include "execution/running_tests.hpp"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace flatland::harness::detail {
namespace {

// Published tests, read without a lock by a crash handler: slots in chunks that are never freed,
// so that a reader never follows a pointer into freed memory of the registry itself. Changes go
// under the mutex; a full registry grows by a chunk.
struct Chunk {
    std::array<std::atomic<RunningTest*>, 64> slots{};
    std::atomic<Chunk*> next{nullptr};
};

// Constant-initialised and trivially destroyed, so that a reader needs no initialisation guard
// and a test thread left running by a failed report finds it intact at the end of the process.
constinit Chunk first_chunk;

// Guards every change and every charge. Never destroyed, for the same reason.
std::mutex& registry_mutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

// Called with the mutex held.
std::atomic<RunningTest*>& free_slot() {
    Chunk* chunk = &first_chunk;
    for (;;) {
        for (auto& slot : chunk->slots) {
            if (slot.load(std::memory_order_relaxed) == nullptr) {
                return slot;
            }
        }
        Chunk* next = chunk->next.load(std::memory_order_relaxed);
        if (next == nullptr) {
            next = new Chunk;
            chunk->next.store(next, std::memory_order_release);
        }
        chunk = next;
    }
}

// Reads without the mutex; the one running test whose thread has that name, or null.
RunningTest* only_test_on_thread_named(std::string_view os_thread_name) noexcept {
    RunningTest* found = nullptr;
    for (Chunk* chunk = &first_chunk; chunk != nullptr;
         chunk = chunk->next.load(std::memory_order_acquire)) {
        for (const auto& slot : chunk->slots) {
            RunningTest* const test = slot.load(std::memory_order_acquire);
            if (test != nullptr && test->os_thread_name() == os_thread_name) {
                if (found != nullptr) {
                    return nullptr;  // two tests on threads of that name: the owner cannot be told
                }
                found = test;
            }
        }
    }
    return found;
}

thread_local std::optional<std::string> os_thread_name;

}  // namespace

RunningTest::RunningTest(std::string_view test_name, std::string_view os_thread_name,
                         std::chrono::steady_clock::time_point started)
    : test_name_(test_name), started_(started) {
    std::copy_n(os_thread_name.data(), std::min(os_thread_name.size(), sizeof os_thread_name_ - 1),
                os_thread_name_);
    const std::lock_guard lock(registry_mutex());
    slot_ = &free_slot();
    // Published after the fields it shows.
    slot_->store(this, std::memory_order_release);
}

RunningTest::~RunningTest() {
    const std::lock_guard lock(registry_mutex());
    slot_->store(nullptr, std::memory_order_release);
}

std::optional<std::string> RunningTest::stray_failure() const {
    if (!charged_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    const std::lock_guard lock(registry_mutex());
    return stray_failure_;
}

const RunningTest* running_test_on_thread_named(std::string_view os_thread_name) noexcept {
    return only_test_on_thread_named(os_thread_name);
}

void charge_stray_failure(std::string_view failing_os_thread, const std::string& message) {
    const std::lock_guard lock(registry_mutex());
    // Under the mutex, the test found cannot end before it is charged.
    RunningTest* const owner = only_test_on_thread_named(failing_os_thread);
    if (owner != nullptr && !owner->stray_failure_) {
        owner->stray_failure_ = message;
        owner->charged_.store(true, std::memory_order_release);
    }
}

const std::string& current_os_thread_name() {
    if (!os_thread_name) {
        char name[16] = {};
        if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0) {
            name[0] = '\0';
        }
        os_thread_name = name;
    }
    return *os_thread_name;
}

void remember_os_thread_name(std::string name) {
    os_thread_name = std::move(name);
}

}  // namespace flatland::harness::detail
