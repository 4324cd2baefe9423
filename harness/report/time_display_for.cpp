#include "report/time_display.hpp"

namespace flatland::harness::detail {

// Kept apart from TimeDisplay itself so that using a display does not pull in the options code.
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
