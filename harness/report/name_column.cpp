/*
 * Pads the names of benchmarks to a common width and finds that width from a list of tests.
 */
#include "report/name_column.hpp"

namespace flatland::harness::detail {

std::string NameColumn::display(const TestDescriptor& test) const {
    std::string name(test.name);
    // The size check also keeps the unsigned subtraction below from wrapping; longer names stay
    // whole.
    if (aligns(test) && name.size() < width) {
        name.append(width - name.size(), ' ');
    }
    return name;
}

std::uint64_t name_column_width(const std::vector<TestDescriptor>& tests) {
    const TestDescriptor* widest = nullptr;
    std::size_t widest_aligned = 0;
    for (const TestDescriptor& test : tests) {
        // Benchmark names of 4 and 6 characters beside a test's 30 give 6. Without benchmarks all
        // tie at 0, so the last test's name length is returned.
        const std::size_t aligned = test.is_benchmark() ? test.name.size() : 0;
        if (widest == nullptr || aligned >= widest_aligned) {
            widest = &test;
            widest_aligned = aligned;
        }
    }
    return widest == nullptr ? 0 : widest->name.size();
}

}  // namespace flatland::harness::detail
