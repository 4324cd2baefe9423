// gtest-harness-bench: the benchmark table (see bench_table.hpp) run by GoogleTest, registered
// at run time; the baseline of the harness benchmarks.

#include <gtest/gtest.h>

#include <string>

#include "bench_table.hpp"

namespace {

class TrivialTest : public testing::Test {
  public:
    void TestBody() override {}
};

class CpuTest : public testing::Test {
  public:
    void TestBody() override { flatland::bench::spin_cpu(flatland::bench::cpu_test_spin()); }
};

}  // namespace

int main(int argc, char** argv) {
    // Takes GoogleTest's own flags out of argv, and has to come before RUN_ALL_TESTS.
    testing::InitGoogleTest(&argc, argv);
    const flatland::bench::BenchTable table = flatland::bench::bench_table_from_environment();
    // Only the Cpu kind gets a busy body; the other kinds run the empty one.
    const bool cpu = table.kind == flatland::bench::BenchTable::Cpu;
    const char* group = flatland::bench::bench_group_name(table);
    for (std::size_t i = 0; i < table.count; ++i) {
        const std::string name = flatland::bench::bench_test_name(i);
        if (cpu) {
            // The factory makes a new object for each run of the test, and GoogleTest owns it. Its
            // return type names the fixture class, which tests of one group must share, hence
            // testing::Test* in both branches.
            testing::RegisterTest(group, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                  []() -> testing::Test* { return new CpuTest; });
        } else {
            testing::RegisterTest(group, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                  []() -> testing::Test* { return new TrivialTest; });
        }
    }
    return RUN_ALL_TESTS();
}
