// catch2-harness-bench: the benchmark table (see bench_table.hpp) run by Catch2's own runner,
// registered at run time as its TEST_CASE macro registers at start-up.

#define CATCH_CONFIG_RUNNER
#include <catch2/catch.hpp>
#include <string>

#include "bench_table.hpp"

int main(int argc, char** argv) {
    const flatland::bench::BenchTable table = flatland::bench::bench_table_from_environment();
    const flatland::bench::BenchTestBody body = flatland::bench::bench_test_body(table);
    for (std::size_t i = 0; i < table.count; ++i) {
        const std::string name = flatland::bench::bench_test_full_name(table, i);
        Catch::getMutableRegistryHub().registerTest(Catch::makeTestCase(
            new Catch::TestInvokerAsFunction(body), "", Catch::NameAndTags(name.c_str(), ""),
            Catch::SourceLineInfo(__FILE__, __LINE__)));
    }
    return Catch::Session().run(argc, argv);
}
