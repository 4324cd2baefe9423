// doctest-harness-bench: the benchmark table (see bench_table.hpp) run by doctest's own runner,
// registered at run time as its TEST_CASE macro registers at start-up.

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <deque>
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
    // doctest keeps the names' pointers: they live until the run ends.
    std::deque<std::string> names;
    for (std::size_t i = 0; i < table.count; ++i) {
        const std::string& name = names.emplace_back(std::string(cpu ? "cpu." : "trivial.") +
                                                     flatland::bench::bench_test_name(i));
        doctest::detail::regTest(
            doctest::detail::TestCase(cpu ? &cpu_test : &trivial_test, __FILE__, __LINE__,
                                      doctest_detail_test_suite_ns::getCurrentTestSuite()) *
            name.c_str());
    }
    doctest::Context context(argc, argv);
    return context.run();
}
