#pragma once

// One test, from its start to its one result: on the calling thread or on a thread of its own,
// with its output captured, its failures caught and its outcome judged.

#include <cstddef>
#include <memory>
#include <optional>

#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"
#include "execution/result_queue.hpp"
#include "execution/threads.hpp"

namespace flatland::harness::detail {

// Whether a test is finished as ignored whatever its descriptor says (benchmark mode without
// tests ignores ordinary tests).
enum class Ignoring { AsMarked, Forced };

// Where a test that is not ignored runs.
enum class Placement { CallingThread, OwnThread };

// Runs one test and puts exactly one result, tagged with `position`, into `queue`. An ignored
// test is finished at once on the calling thread. Otherwise, on its own thread the test starts
// on a new thread, which is returned at once; on the calling thread it has finished on return.
// The options are shared with the test's thread, which may outlive the run when the report
// fails: one copy for the whole run rather than one per test.
std::optional<TestThread> run_one_test(const std::shared_ptr<const RunOptions>& options,
                                       const TestDescriptor& test, std::size_t position,
                                       Ignoring ignoring, Placement placement,
                                       const std::shared_ptr<ResultQueue>& queue);

}  // namespace flatland::harness::detail
