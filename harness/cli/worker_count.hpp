#pragma once

// How many tests a run runs at once.

#include <cstdint>

#include "cli/options.hpp"

namespace flatland::harness::detail {

// test_threads, else FLATLAND_TEST_THREADS as the options hold it (an invalid value is a failed
// check), else the number of logical processors.
std::uint64_t worker_count(const RunOptions& options);

}  // namespace flatland::harness::detail
