/*
 * Forwards to run_tests with slow_test_seconds as the slow-test threshold, so that callers choose
 * only the worker count.
 */
#include "runner/execution/run_loop.hpp"

namespace flatland::harness::detail {

void run_selected_tests(const RunOptions& options, const Selection& selection, EventSink& sink,
                        std::uint64_t workers) {
    run_tests(options, selection, sink, workers, std::chrono::seconds(slow_test_seconds));
}

}  // namespace flatland::harness::detail
