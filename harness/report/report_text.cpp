/*
 * Builds the strings that several reports print alike, and writes nothing itself; the durations go
 * through seconds_text, so they share one format.
 */
#include "report/report_text.hpp"

#include <cstdio>

#include "execution/run_event.hpp"

namespace flatland::harness::detail {

std::string run_start_text(std::uint64_t count) {
    return "\nrunning " + std::to_string(count) + (count == 1 ? " test\n" : " tests\n");
}

std::string slow_test_text(std::string_view name) {
    std::string text = "test ";
    text += name;
    text += " has been running for over " + std::to_string(slow_test_seconds) + " seconds\n";
    return text;
}

std::string seconds_text(std::chrono::nanoseconds duration) {
    const double seconds = std::chrono::duration<double>(duration).count();
    // Ample room: a 64-bit count of nanoseconds is at most about 9.2 billion seconds, ten digits
    // before the point.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.3fs", seconds);
    return digits;
}

std::string time_text(std::chrono::nanoseconds duration) {
    return " <" + seconds_text(duration) + ">";
}

std::string summary_text(const RunTally& tally) {
    std::string text = ". " + std::to_string(tally.passed) + " passed; ";
    // Allowed failures are kept apart in the tally but shown as part of the failures: 2 failed and
    // 1 allowed give "3 failed (1 allowed)".
    if (tally.allowed_fail == 0) {
        text += std::to_string(tally.failed) + " failed; ";
    } else {
        text += std::to_string(tally.failed + tally.allowed_fail) + " failed (" +
                std::to_string(tally.allowed_fail) + " allowed); ";
    }
    text += std::to_string(tally.ignored) + " ignored; " + std::to_string(tally.measured) +
            " measured; " + std::to_string(tally.filtered_out) + " filtered out\n\n";
    return text;
}

}  // namespace flatland::harness::detail
