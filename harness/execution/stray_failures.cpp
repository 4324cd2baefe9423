#include "execution/stray_failures.hpp"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>

#include <flatland/failure.hpp>

#include "checks_internal.hpp"
#include "execution/running_tests.hpp"

namespace flatland::harness::detail {
namespace {

std::atomic<std::uint64_t> stray_failures{0};
// The handler that StrayFailureHandling replaced, called for every other termination.
std::atomic<std::terminate_handler> previous_handler{nullptr};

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

void charge_recorded_failure(const std::string& message) {
    stray_failures.fetch_add(1);
    charge_stray_failure(current_os_thread_name(), message);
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

StrayFailureHandling::StrayFailureHandling() : previous_(std::set_terminate(&on_terminate)) {
    previous_handler.store(previous_);
    core::detail::set_unowned_failure_handler(&charge_recorded_failure);
}

StrayFailureHandling::~StrayFailureHandling() {
    core::detail::set_unowned_failure_handler(nullptr);
    std::set_terminate(previous_);
}

std::uint64_t stray_failure_count() noexcept {
    return stray_failures.load();
}

}  // namespace flatland::harness::detail
