#pragma once

// How the pretty format shows a measured duration: the thresholds of each test kind and
// whether durations past them are coloured.

#include <array>
#include <chrono>
#include <optional>

#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"
#include "console/console_channel.hpp"

namespace flatland::harness::detail {

struct TimeDisplay {
    bool colored = false;
    // Indexed by TestKind.
    std::array<TimeThreshold, 4> thresholds{};

    // Red from the critical time on, yellow from the warn time on; nothing below, or when
    // durations are not coloured.
    std::optional<TermColor> colour_for(TestKind kind, std::chrono::nanoseconds duration) const;
};

// The thresholds of every kind taken from the run's time options.
TimeDisplay time_display_for(const TimeOptions& options);

}  // namespace flatland::harness::detail
