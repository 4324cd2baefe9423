/*
 * Picks the colour of a duration from the thresholds of its test kind, which are copied from the
 * run's options beforehand.
 */
#include "report/time_display.hpp"

#include <cstddef>

namespace flatland::harness::detail {

std::optional<TermColor> TimeDisplay::colour_for(TestKind kind,
                                                 std::chrono::nanoseconds duration) const {
    if (!colored) {
        return std::nullopt;
    }
    // The kind's numeric value is the index, so it has to stay below 4, the size of the array.
    const TimeThreshold& threshold = thresholds[static_cast<std::size_t>(kind)];
    // Tested first, or the warn test would take these durations too: with warn at 100 ms and
    // critical at 200 ms, 250 ms is red and 100 ms yellow.
    if (duration >= threshold.critical) {
        return TermColor::Red;
    }
    if (duration >= threshold.warn) {
        return TermColor::Yellow;
    }
    return std::nullopt;
}

TimeDisplay time_display_for(const TimeOptions& options) {
    TimeDisplay display;
    display.colored = options.colored;
    for (TestKind kind :
         {TestKind::Unit, TestKind::Integration, TestKind::Documentation, TestKind::Unknown}) {
        display.thresholds[static_cast<std::size_t>(kind)] = options.threshold_for(kind);
    }
    return display;
}

}  // namespace flatland::harness::detail
