/*
 * Turns the text of a stack-size setting into a byte count and picks the warn and critical times
 * for a kind of test; neither function reports an error, since both fall back to fixed defaults.
 */
#include "cli/options.hpp"

#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>

namespace flatland::harness::detail {

std::size_t stack_size_from(const std::optional<std::string>& value) {
    if (!value) {
        return default_test_stack_size;
    }
    const std::string_view text(*value);
    std::size_t size = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), size);
    // from_chars skips no spaces, and the pointer check rejects trailing text, so "4096k" and ""
    // give the default while "0" gives 0.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        return default_test_stack_size;
    }
    return size;
}

TimeThreshold TimeOptions::threshold_for(TestKind kind) const noexcept {
    switch (kind) {
        case TestKind::Unit:
            return unit;
        case TestKind::Integration:
            return integration;
        case TestKind::Documentation:
            return documentation;
        case TestKind::Unknown:
            break;
    }
    return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

}  // namespace flatland::harness::detail
