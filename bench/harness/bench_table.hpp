#pragma once

// The test tables that both harness benchmark programs run, chosen by environment variables so
// that the two programs get exactly the same work:
//   FLATLAND_BENCH_TABLE  "trivial" (default): tests with an empty body;
//                         "cpu": tests that each keep the CPU busy for a while;
//                         "crash": tests that abort, for isolated runs (flatland only)
//   FLATLAND_BENCH_COUNT  number of tests (default 10000 trivial, 200 cpu and crash)
//   FLATLAND_BENCH_SPIN_US  busy time of one cpu test in microseconds (default 5000)

#include <chrono>
#include <cstddef>
#include <string>

namespace flatland::bench {

struct BenchTable {
    enum Kind { Trivial, Cpu, Crash };
    Kind kind = Trivial;
    std::size_t count = 0;
    std::chrono::microseconds spin{0};
};

// Reads the environment; an unknown table name or a malformed number ends the process with a
// message, so that a typo never measures the wrong thing.
BenchTable bench_table_from_environment();

// The busy time of one cpu test, read from the environment once.
std::chrono::microseconds cpu_test_spin();

// Keeps the CPU busy (no sleeping) until `duration` has passed on the steady clock.
void spin_cpu(std::chrono::microseconds duration);

// "t00042": the test name within its group, the same in every program.
std::string bench_test_name(std::size_t index);

// "trivial", "cpu" or "crash": the group of the table's tests.
const char* bench_group_name(const BenchTable& table);

// "trivial.t00042": the group and the name, for runners whose tests have one name.
std::string bench_test_full_name(const BenchTable& table, std::size_t index);

// The body of every test of the table, for runners that take a plain function: nothing, the
// CPU kept busy for cpu_test_spin(), or an abort.
using BenchTestBody = void (*)();
BenchTestBody bench_test_body(const BenchTable& table);

}  // namespace flatland::bench
