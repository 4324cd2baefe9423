/*
 * Parses unsigned decimal text in one pass, giving either the value or a fixed reason.
 */
#include "cli/number_reader.hpp"

#include <limits>

namespace flatland::harness::detail {

std::variant<std::uint64_t, NumberError> read_unsigned(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // Also the result for a lone "+".
    if (text.empty()) {
        return NumberError{"cannot parse integer from empty string"};
    }
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    // Left to right, so the first fault met decides the reason.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return NumberError{"invalid digit found in string"};
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying, as unsigned arithmetic wraps silently: after
        // 1844674407370955161, a digit 5 still fits and 6 does not.
        if (value > (max - digit) / 10) {
            return NumberError{too_large_reason};
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace flatland::harness::detail
