#include "cli/isolation_variables.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "cli/environment_variables.hpp"

namespace flatland::harness::detail {
namespace {

// The supervisor waits for a test in whole milliseconds: a shorter limit could not be kept.
constexpr double shortest_limit_seconds = 0.001;
// A longer limit is no limit.
constexpr double longest_limit_seconds = 365.0 * 24 * 60 * 60;

// The power of ten of the leading digit of a positive decimal number ("0.05" -2, "12e3" 4), for
// one beyond a double's range, which must still be told too small from too large.
std::int64_t decimal_order(std::string_view number) {
    const std::size_t exponent_at = number.find_first_of("eE");
    std::int64_t exponent = 0;
    if (exponent_at != std::string_view::npos) {
        std::string_view written = number.substr(exponent_at + 1);
        if (written.starts_with('+')) {
            written.remove_prefix(1);
        }
        const auto parsed =
            std::from_chars(written.data(), written.data() + written.size(), exponent);
        if (parsed.ec == std::errc::result_out_of_range) {
            // Past any mantissa's reach: its sign alone decides.
            return written.starts_with('-') ? -1 : 1;
        }
    }
    const std::string_view mantissa = number.substr(0, exponent_at);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first_digit = mantissa.find_first_not_of("0.");
    if (first_digit == std::string_view::npos) {
        return exponent;  // zero: not reached for a number beyond a double's range
    }
    const auto digits_before_point = static_cast<std::int64_t>(point) -
                                     static_cast<std::int64_t>(first_digit) -
                                     (first_digit < point ? 1 : 0);
    return exponent + digits_before_point;
}

// A number of seconds as numbers are written ("30", "0.25", ".5", "1e-3", "+2"), greater than
// zero and within the limits, as nanoseconds; or why it is not one.
std::variant<std::chrono::nanoseconds, std::string> limit_from(const std::string& text) {
    const std::string should_be = "should be a positive number of seconds";
    std::string_view number = text;
    if (number.starts_with('+')) {
        number.remove_prefix(1);
    }
    double seconds = 0;
    const char* const end = number.data() + number.size();
    const auto [stop, error] =
        std::from_chars(number.data(), end, seconds, std::chars_format::general);
    if (stop != end || (error != std::errc{} && error != std::errc::result_out_of_range) ||
        number.starts_with('-')) {
        return should_be;
    }
    if (error == std::errc::result_out_of_range) {
        seconds = decimal_order(number) < 0 ? 0x1p-1074 : HUGE_VAL;
    }
    if (!(seconds > 0)) {
        return should_be;
    }
    if (seconds < shortest_limit_seconds) {
        return "should be at least 0.001 seconds: the limit is kept in milliseconds";
    }
    if (seconds > longest_limit_seconds) {
        return "should be at most a year (31536000 seconds)";
    }
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(seconds * 1e9)));
}

}  // namespace

std::variant<IsolationSettings, std::string> isolation_from(
    const std::optional<std::string>& isolation, const std::optional<std::string>& timeout) {
    IsolationSettings settings;
    if (isolation && *isolation == "process") {
        settings.isolation = Isolation::Process;
    } else if (isolation && *isolation != "thread") {
        return std::string(isolation_variable) + " is `" + *isolation +
               "`, should be thread or process";
    }
    if (timeout) {
        auto limit = limit_from(*timeout);
        if (auto* reason = std::get_if<std::string>(&limit)) {
            return std::string(timeout_variable) + " is `" + *timeout + "`, " + *reason;
        }
        settings.timeout = TestTimeout{std::get<std::chrono::nanoseconds>(limit), *timeout};
        settings.isolation = Isolation::Process;
    }
    return settings;
}

}  // namespace flatland::harness::detail
