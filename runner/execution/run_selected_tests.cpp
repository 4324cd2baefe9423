#include "runner/execution/run_loop.hpp"

namespace flatland::harness {

void run_selected_tests(const RunOptions& options, const Selection& selection, EventSink& sink) {
    detail::run_tests(options, selection, sink, worker_count(options),
                      std::chrono::seconds(slow_test_seconds));
}

}  // namespace flatland::harness
