// A small program that fails checks in the ways a test run can, so that the project's tests
// can look at exactly what a failing process writes and how it ends.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <thread>

#include <flatland/check.hpp>
#include <flatland/failure.hpp>

#include "checks_internal.hpp"

namespace {

using flatland::core::CheckFailure;

// Fails a check and handles the failure the way the harness does.
template <class Body>
void fail_and_handle(Body body) {
    try {
        body();
    } catch (const CheckFailure&) {
        flatland::core::detail::failure_handled();
    }
}

struct FailsWhenDestroyed {
    FailsWhenDestroyed() = default;
    FailsWhenDestroyed(const FailsWhenDestroyed&) = delete;
    FailsWhenDestroyed& operator=(const FailsWhenDestroyed&) = delete;
    // Volatile: a destructor that visibly always throws is turned into a plain terminate by the
    // optimiser, which is not the path under test.
    ~FailsWhenDestroyed() noexcept(false) { FLATLAND_ASSERT_EQ(int{two}, 3); }
    static inline volatile int two = 2;
};

int run(std::string_view scenario) {
    if (scenario == "two-failures") {
        flatland::core::detail::set_current_thread_name("main");
        fail_and_handle([] { FLATLAND_ASSERT(1 + 1 == 3); });
        fail_and_handle([] { FLATLAND_ASSERT_EQ(2 * 2, 5); });
    } else if (scenario == "mode-is-kept") {
        fail_and_handle([] { FLATLAND_ASSERT(false); });
        ::setenv("FLATLAND_BACKTRACE", "full", 1);
        fail_and_handle([] { FLATLAND_ASSERT(false); });
    } else if (scenario == "thread-names") {
        std::thread([] { fail_and_handle([] { FLATLAND_ASSERT(false); }); }).join();
        std::thread([] {
            flatland::core::detail::set_current_thread_name("suite::named");
            fail_and_handle([] { FLATLAND_ASSERT(false); });
        }).join();
    } else if (scenario == "failure-while-unwinding") {
        fail_and_handle([] {
            FailsWhenDestroyed guard;
            FLATLAND_ASSERT(false);
        });
        std::cerr << "not reached\n";
    } else if (scenario == "allocation") {
        // Volatile so that the request really reaches the allocator.
        volatile std::size_t size = std::size_t{1} << 46;
        char* memory = new char[size];
        std::cerr << "not reached " << static_cast<void*>(memory) << "\n";
    } else {
        std::cerr << "unknown scenario\n";
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return argc == 2 ? run(argv[1]) : 2;
}
