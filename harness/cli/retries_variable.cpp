#include "cli/retries_variable.hpp"

#include <variant>

#include <flatland/failure.hpp>

#include "cli/environment_variables.hpp"
#include "cli/number_reader.hpp"

namespace flatland::harness::detail {

std::uint64_t retries_from(const std::optional<std::string>& value) {
    if (!value) {
        return 0;
    }
    const auto number = read_unsigned(*value);
    const auto* retries = std::get_if<std::uint64_t>(&number);
    if (retries == nullptr) {
        core::fail(std::string(retries_variable) + " is `" + *value +
                       "`, should be a non-negative integer.",
                   FLATLAND_HERE);
    }
    return *retries;
}

}  // namespace flatland::harness::detail
