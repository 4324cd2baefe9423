#pragma once

// The environment variables the harness reads, and how it reads them: a variable that is
// unset or whose value is not valid UTF-8 text counts as unset.

#include <optional>
#include <string>
#include <string_view>

#include "cli/environment_variables.hpp"

namespace flatland::harness::detail {

// `name` must be one of the names of environment_variables.hpp (NUL-terminated literals).
std::optional<std::string> read_text_variable(std::string_view name);

// Any value but "0", the empty text included, turns capture off.
bool nocapture_requested_by_environment();

}  // namespace flatland::harness::detail
