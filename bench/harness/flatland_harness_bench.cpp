// flatland-harness-bench: the benchmark table (see bench_table.hpp) run by the flatland harness.
// Command-line words are the harness's own, e.g. --test-threads 2.

#include <deque>
#include <string>
#include <vector>

#include <flatland/harness.hpp>

#include "bench_table.hpp"

using flatland::harness::TestDescriptor;

int main(int argc, char** argv) {
    const flatland::bench::BenchTable table = flatland::bench::bench_table_from_environment();
    const std::string group = std::string(flatland::bench::bench_group_name(table)) + "::";
    const flatland::bench::BenchTestBody body = flatland::bench::bench_test_body(table);
    // Descriptors refer to their names, so the names stay put for the whole run.
    std::deque<std::string> names;
    std::vector<TestDescriptor> tests;
    tests.reserve(table.count);
    for (std::size_t i = 0; i < table.count; ++i) {
        names.push_back(group + flatland::bench::bench_test_name(i));
        tests.push_back(TestDescriptor{
            .name = names.back(),
            .function = body,
        });
    }
    std::vector<const TestDescriptor*> entries;
    entries.reserve(tests.size());
    for (const TestDescriptor& test : tests) {
        entries.push_back(&test);
    }
    return flatland::harness::run_main(argc, argv, entries);
}
