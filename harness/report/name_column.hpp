#pragma once

// Benchmark names in benchmark mode line up in a column so that their figures do too.

#include <cstdint>
#include <string>
#include <vector>

#include <flatland/test_descriptor.hpp>

namespace flatland::harness::detail {

struct NameColumn {
    std::uint64_t width = 0;
    bool bench_mode = false;

    // Only benchmarks that run as benchmarks are aligned.
    bool aligns(const TestDescriptor& test) const noexcept {
        return bench_mode && test.is_benchmark();
    }

    // The name as a result line shows it: aligned names are padded with spaces to the width.
    std::string display(const TestDescriptor& test) const;
};

// The name length of the test with the longest aligned name (a benchmark's name, 0 for a
// test), the later one on a tie; 0 without tests. Computed over every test, selected or not.
std::uint64_t name_column_width(const std::vector<TestDescriptor>& tests);

}  // namespace flatland::harness::detail
