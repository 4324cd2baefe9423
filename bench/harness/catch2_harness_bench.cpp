// catch2-harness-bench: the benchmark table (see bench_table.hpp) run by Catch2's own runner,
// registered at run time as its TEST_CASE macro registers at start-up.

#define CATCH_CONFIG_RUNNER
#include <catch2/catch.hpp>
#include <string>

#include "bench_table.hpp"

namespace {

void trivial_test() {}

void cpu_test() {
    flatland::bench::spin_cpu(flatland::bench::cpu_test_spin());
}

}  // namespace

int main(int argc, char** argv) {
    const flatland::bench::BenchTable table = flatland::bench::bench_table_from_environment();
    const bool cpu = table.kind == flatland::bench::BenchTable::Cpu;
    for (std::size_t i = 0; i < table.count; ++i) {
        const std::string name =
            std::string(cpu ? "cpu." : "trivial.") + flatland::bench::bench_test_name(i);
        Catch::getMutableRegistryHub().registerTest(Catch::makeTestCase(
            new Catch::TestInvokerAsFunction(cpu ? &cpu_test : &trivial_test), "",
            Catch::NameAndTags(name.c_str(), ""), Catch::SourceLineInfo(__FILE__, __LINE__)));
    }
    return Catch::Session().run(argc, argv);
}
