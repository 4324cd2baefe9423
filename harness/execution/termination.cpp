/*
 * Reports a test's returned status as a failed check at the given location. The status is not
 * examined here, so callers must pass only non-zero ones.
 */
#include <string>

#include <flatland/test_descriptor.hpp>

namespace flatland::harness::detail {

void fail_termination(long long status, core::Location where) {
    const std::string message =
        "the test returned a termination value with a non-zero status code (" +
        std::to_string(status) + ") which indicates a failure";
    core::fail(core::detail::comparison_message("==", std::to_string(status), "0") + ": " +
                   message,
               where);
}

}  // namespace flatland::harness::detail
