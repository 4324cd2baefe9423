#include "cli/isolation_variables.hpp"

#include <charconv>
#include <cmath>

#include "cli/environment_variables.hpp"

namespace flatland::harness::detail {
namespace {

// A decimal number of seconds, fractions allowed, greater than zero and at most a year: a
// longer limit is no limit, and its nanoseconds would not fit.
std::optional<std::chrono::nanoseconds> seconds_from(const std::string& text) {
    double seconds = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    constexpr double year = 365.0 * 24 * 60 * 60;
    if (error != std::errc{} || stop != end || !(seconds > 0) || seconds > year) {
        return std::nullopt;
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
        const auto limit = seconds_from(*timeout);
        if (!limit) {
            return std::string(timeout_variable) + " is `" + *timeout +
                   "`, should be a positive number of seconds";
        }
        settings.timeout = TestTimeout{*limit, *timeout};
        settings.isolation = Isolation::Process;
    }
    return settings;
}

}  // namespace flatland::harness::detail
