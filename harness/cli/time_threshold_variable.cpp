/*
 * Reads a pair of warn and critical times, in whole milliseconds, from one variable and converts
 * it to the nanosecond durations of a TimeThreshold. An unset variable gives the fallback; a set
 * one must hold two numbers in order, or core::fail is called, so a half-valid pair is never mixed
 * with the fallback.
 */
#include "cli/time_threshold_variable.hpp"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include <flatland/failure.hpp>

#include "cli/environment.hpp"
#include "cli/number_reader.hpp"

namespace flatland::harness::detail {
namespace {

std::uint64_t read_milliseconds(std::string_view variable, std::string_view part) {
    const auto number = read_unsigned(part);
    if (const auto* value = std::get_if<std::uint64_t>(&number)) {
        return *value;
    }
    core::fail("Duration value in variable " + std::string(variable) +
                   " is expected to be a number, but got " + std::string(part),
               FLATLAND_HERE);
}

// Milliseconds past the range of the nanosecond clock (about 292 years) saturate instead of
// wrapping into a negative duration.
std::chrono::nanoseconds to_duration(std::uint64_t milliseconds) {
    constexpr auto max_ns = std::chrono::nanoseconds::max();
    constexpr auto max_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(max_ns).count());
    // Comparing before the cast also keeps the value within int64_t, and the implicit conversion
    // to nanoseconds then multiplies by 1,000,000 without overflow.
    if (milliseconds > max_ms) {
        return max_ns;
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds));
}

}  // namespace

TimeThreshold read_time_threshold(std::string_view variable, TimeThreshold fallback) {
    const auto value = read_text_variable(variable);
    if (!value) {
        return fallback;
    }
    const std::string_view text = *value;
    // Without a comma this is npos and substr below takes the whole text, so "abc" fails as no
    // number and "50" goes on to the missing-comma message.
    const std::size_t comma = text.find(',');
    // The warn part is read before the comma is looked for.
    const std::uint64_t warn = read_milliseconds(variable, text.substr(0, comma));
    if (comma == std::string_view::npos) {
        core::fail("Duration variable " + std::string(variable) +
                       " expected to have 2 numbers separated by comma, but got " + *value,
                   FLATLAND_HERE);
    }
    const std::uint64_t critical = read_milliseconds(variable, text.substr(comma + 1));
    // The raw milliseconds are compared, because to_duration can make two different large values
    // equal.
    if (warn > critical) {
        core::fail("Test execution warn time should be less or equal to the critical time",
                   FLATLAND_HERE);
    }
    return {to_duration(warn), to_duration(critical)};
}

}  // namespace flatland::harness::detail
