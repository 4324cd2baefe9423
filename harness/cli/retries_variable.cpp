/*
 * Reads the retry count from optional text and sorts bad input into two outcomes: text that is no
 * integer fails a check through core::fail, while a number above the maximum comes back as a
 * message for the caller.
 */
#include "cli/retries_variable.hpp"

#include <flatland/failure.hpp>

#include "cli/environment_variables.hpp"
#include "cli/number_reader.hpp"

namespace flatland::harness::detail {

std::variant<std::uint64_t, std::string> retries_from(const std::optional<std::string>& value) {
    if (!value) {
        return std::uint64_t{0};
    }
    const auto number = read_unsigned(*value);
    const auto* retries = std::get_if<std::uint64_t>(&number);
    const auto* error = std::get_if<NumberError>(&number);
    if (retries != nullptr && *retries <= max_retries) {
        return *retries;
    }
    // A number that read_unsigned rejects as too large goes on to the same range message as 101
    // does. The error pointer is read only when retries is null.
    if (retries == nullptr && error->reason != too_large_reason) {
        core::fail(std::string(retries_variable) + " is `" + *value +
                       "`, should be a non-negative integer.",
                   FLATLAND_HERE);
    }
    return std::string(retries_variable) + " is `" + *value + "`, should be an integer from 0 to " +
           std::to_string(max_retries);
}

}  // namespace flatland::harness::detail
