#pragma once

// Failed checks on threads that the harness did not start (a thread a test starts itself):
// nothing of the harness can catch them, and before the harness stepped in, one ended the whole
// process by std::terminate. While a StrayFailureHandling lives, such a failure that nothing
// catches ends its own thread instead (its destructors run) and is counted; when the test that
// started the thread can be told (see running_tests.hpp), that test fails with the failure's
// message.

#include <cstdint>
#include <exception>

namespace flatland::harness::detail {

// Installs the terminate handler for its lifetime; any other termination goes on to the
// handler that was there before.
class StrayFailureHandling {
  public:
    StrayFailureHandling();
    ~StrayFailureHandling();
    StrayFailureHandling(const StrayFailureHandling&) = delete;
    StrayFailureHandling& operator=(const StrayFailureHandling&) = delete;

  private:
    std::terminate_handler previous_;
};

// Failures that ended a thread of their own so far in this process.
std::uint64_t stray_failure_count() noexcept;

}  // namespace flatland::harness::detail
