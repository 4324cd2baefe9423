/*
 * Picks the time threshold configured for a test's kind; a test of unknown kind gets the fixed
 * pair of 60 and 120 seconds.
 */
#include "runner/cli/options.hpp"

#include <chrono>

namespace flatland::harness::detail {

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
