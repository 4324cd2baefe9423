#pragma once

// The one environment variable that the checks core reads. A NUL-terminated literal, so
// `.data()` can go straight to std::getenv.

#include <string_view>

namespace flatland::core::detail {

// Backtraces after failure reports: unset or "0" none, "full" full, anything else short.
inline constexpr std::string_view backtrace_variable = "FLATLAND_BACKTRACE";

}  // namespace flatland::core::detail
