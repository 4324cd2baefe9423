#include "runner/execution/stray_failures.hpp"

#include <cxxabi.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <flatland/failure.hpp>

#include "core/failure_state.hpp"

namespace flatland::harness::detail {
namespace {

std::atomic<std::uint64_t> stray_failures{0};
// The handler that StrayFailureHandling replaced, called for every other termination.
std::atomic<std::terminate_handler> previous_handler{nullptr};

// Never destroyed: a test thread left running by a failed report may still register while
// static objects are torn down.
struct Registry {
    std::mutex mutex;
    std::vector<ChargeableTest*> running_tests;  // under mutex
};

Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

thread_local std::optional<std::string> os_thread_name;

[[noreturn]] void terminate_as_before() {
    if (const std::terminate_handler previous = previous_handler.load()) {
        previous();
    }
    std::abort();
}

// Counts and charges the exception being handled when it is a failed check. Returns whether it
// was; nothing it creates outlives it, since the caller leaves its frame by a jump.
bool record_check_failure() {
    try {
        throw;
    } catch (const core::CheckFailure& failure) {
        stray_failures.fetch_add(1);
        charge_stray_failure(current_os_thread_name(), failure.message());
        return true;
    } catch (...) {
        return false;
    }
}

void on_terminate() {
    if (core::detail::can_leave_thread_after_uncaught_failure() && std::current_exception() &&
        record_check_failure()) {
        // The C++ runtime marked the exception as caught before calling std::terminate;
        // releasing it here destroys it, since the thread will never return to a catch.
        abi::__cxa_end_catch();
        core::detail::leave_thread_after_uncaught_failure();
    }
    terminate_as_before();
}

}  // namespace

void charge_stray_failure(std::string_view failing_thread, const std::string& message) {
    Registry& tests = registry();
    const std::lock_guard lock(tests.mutex);
    ChargeableTest* owner = nullptr;
    for (ChargeableTest* test : tests.running_tests) {
        if (test->os_thread_name_ == failing_thread) {
            if (owner != nullptr) {
                return;  // two tests on threads of that name: the owner cannot be told
            }
            owner = test;
        }
    }
    if (owner != nullptr && !owner->stray_failure_) {
        owner->stray_failure_ = message;
        owner->charged_.store(true, std::memory_order_release);
    }
}

StrayFailureHandling::StrayFailureHandling() : previous_(std::set_terminate(&on_terminate)) {
    previous_handler.store(previous_);
}

StrayFailureHandling::~StrayFailureHandling() {
    std::set_terminate(previous_);
}

std::uint64_t stray_failure_count() noexcept {
    return stray_failures.load();
}

ChargeableTest::ChargeableTest(std::string os_thread_name)
    : os_thread_name_(std::move(os_thread_name)) {
    Registry& tests = registry();
    const std::lock_guard lock(tests.mutex);
    tests.running_tests.push_back(this);
}

ChargeableTest::~ChargeableTest() {
    Registry& tests = registry();
    const std::lock_guard lock(tests.mutex);
    std::erase(tests.running_tests, this);
}

std::optional<std::string> ChargeableTest::stray_failure() const {
    if (!charged_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    const std::lock_guard lock(registry().mutex);
    return stray_failure_;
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
