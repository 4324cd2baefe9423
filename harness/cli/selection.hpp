#pragma once

// The tests a run selects from a table: filters, skips, ignored tests and the shard.

#include <cstdint>
#include <vector>

#include <flatland/test_descriptor.hpp>

#include "cli/options.hpp"

namespace flatland::harness::detail {

struct Selection {
    std::vector<TestDescriptor> tests;  // in run order
    std::uint64_t filtered_out = 0;     // tests of other shards included
};

Selection select_tests(const RunOptions& options, const std::vector<TestDescriptor>& tests);

}  // namespace flatland::harness::detail
