#pragma once

// The worker process of an isolated run: it runs the tests its supervisor names, one at a time,
// each as the in-process run would, and answers each with its result. A test that ends the
// process (a crash, an exit) is answered by the crash handler instead.

#include <vector>

#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"

namespace flatland::harness::detail {

// Runs tests until the supervisor closes its end. Returns whether the supervisor was there to
// the end.
bool run_as_worker(const RunOptions& options, const std::vector<TestDescriptor>& tests);

}  // namespace flatland::harness::detail
