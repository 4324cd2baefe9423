#include "report/report_writer.hpp"

namespace flatland::harness::detail {

void RunTally::count(const FinishedTest& result) {
    switch (result.outcome.kind) {
        case TestOutcome::Ok:
            ++passed;
            if (show_output) {
                successes.push_back({result.descriptor, result.output});
            }
            break;
        case TestOutcome::Failed:
            ++failed;
            failures.push_back({result.descriptor, result.output});
            break;
        case TestOutcome::FailedWithMessage:
            ++failed;
            failures.push_back(
                {result.descriptor, result.output + "note: " + result.outcome.message});
            break;
        case TestOutcome::Ignored:
            ++ignored;
            break;
        case TestOutcome::AllowedFailure:
            ++allowed_fail;
            break;
        case TestOutcome::Benchmark:
            ++measured;
            break;
        case TestOutcome::TimeLimitExceeded:
            ++failed;
            time_failures.push_back({result.descriptor, result.output});
            break;
    }
}

}  // namespace flatland::harness::detail
