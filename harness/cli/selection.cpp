/*
 * Builds the list of tests to run in three steps whose order matters: filter the table, sort the
 * survivors by name, then keep this shard's share. Sharding counts positions in the sorted list,
 * so processes given the same table and options agree on who runs what. The result holds copies,
 * and the caller's table stays unchanged.
 */
#include "cli/selection.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace flatland::harness::detail {
namespace {

bool name_matches(std::string_view name, std::string_view pattern, bool exact) {
    // Without exact, an empty pattern matches every name, since find returns 0.
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        return name_matches(name, pattern, exact);
    });
}

bool is_selected(const TestDescriptor& test, const RunOptions& options) {
    if (!options.filters.empty() && !matches_any(test.name, options.filters, options.exact)) {
        return false;
    }
    if (matches_any(test.name, options.skip, options.exact)) {
        return false;
    }
    if (options.exclude_expected_failure &&
        test.expected_failure.mode != ExpectedFailure::NotExpected) {
        return false;
    }
    // Under Normal, ignored tests stay selected and keep their flag; the Only mode drops tests
    // that are not ignored.
    return options.run_ignored != RunIgnored::Only || test.ignored;
}

}  // namespace

Selection select_tests(const RunOptions& options, const std::vector<TestDescriptor>& tests) {
    Selection selection;
    selection.tests.reserve(tests.size());
    for (const TestDescriptor& test : tests) {
        if (!is_selected(test, options)) {
            continue;
        }
        TestDescriptor& kept = selection.tests.emplace_back(test);
        if (options.run_ignored != RunIgnored::Normal) {
            kept.ignored = false;
        }
    }
    // string_view compares byte-wise (char_traits<char> compares as unsigned char).
    const auto by_name = [](const TestDescriptor& a, const TestDescriptor& b) {
        return a.name < b.name;
    };
    // Tables usually come sorted already; the check spares large runs the sort's buffer.
    if (!std::is_sorted(selection.tests.begin(), selection.tests.end(), by_name)) {
        // Stability keeps tests of equal name in table order, so their positions, and with them
        // their shards, do not vary between processes.
        std::stable_sort(selection.tests.begin(), selection.tests.end(), by_name);
    }
    if (options.shard) {
        std::uint64_t position = 0;
        std::erase_if(selection.tests, [&](const TestDescriptor&) {
            // With total 3 and index 1, positions 1, 4 and 7 stay. The total must not be 0.
            return position++ % options.shard->total != options.shard->index;
        });
    }
    selection.filtered_out = tests.size() - selection.tests.size();
    return selection;
}

}  // namespace flatland::harness::detail
