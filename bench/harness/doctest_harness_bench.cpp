// doctest-harness-bench: the benchmark table (see bench_table.hpp) run by doctest's own runner,
// registered at run time as its TEST_CASE macro registers at start-up.

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <deque>
#include <string>

#include "bench_table.hpp"

int main(int argc, char** argv) {
    const flatland::bench::BenchTable table = flatland::bench::bench_table_from_environment();
    const flatland::bench::BenchTestBody body = flatland::bench::bench_test_body(table);
    // doctest keeps the names' pointers: they live until the run ends.
    std::deque<std::string> names;
    for (std::size_t i = 0; i < table.count; ++i) {
        const std::string& name =
            names.emplace_back(flatland::bench::bench_test_full_name(table, i));
        doctest::detail::regTest(
            doctest::detail::TestCase(body, __FILE__, __LINE__,
                                      doctest_detail_test_suite_ns::getCurrentTestSuite()) *
            name.c_str());
    }
    doctest::Context context(argc, argv);
    return context.run();
}
