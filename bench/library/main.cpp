// flatland-bench: the Google Benchmark suite of the library.
//
//     flatland-bench [--benchmark_...]   the suite, reported as usual
//     flatland-bench --table             the suite, then one comparison row per measure
//     flatland-bench --smoke             every benchmark for a moment: proves they still run

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "table_reporter.hpp"

namespace {

enum class Mode { suite, table, smoke };

bool has_flag(const std::vector<std::string>& args, std::string_view prefix) {
    for (const std::string& arg : args) {
        if (arg.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Mode mode = Mode::suite;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0 && arg == "--table") {
            mode = Mode::table;
        } else if (i > 0 && arg == "--smoke") {
            mode = Mode::smoke;
        } else {
            args.emplace_back(arg);
        }
    }
    if (mode == Mode::smoke) {
        args.emplace_back("--benchmark_min_time=0.001");
    }
    // The machine may be busy: the table takes the best of several short repetitions, run in
    // random order so that a slow spell of the machine does not fall on one side of a ratio.
    if (mode == Mode::table) {
        if (!has_flag(args, "--benchmark_repetitions")) {
            args.emplace_back("--benchmark_repetitions=5");
        }
        if (!has_flag(args, "--benchmark_min_time")) {
            args.emplace_back("--benchmark_min_time=0.2");
        }
        if (!has_flag(args, "--benchmark_enable_random_interleaving")) {
            args.emplace_back("--benchmark_enable_random_interleaving=true");
        }
    }

    std::vector<char*> pointers;
    for (std::string& arg : args) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, pointers.data());
    if (benchmark::ReportUnrecognizedArguments(count, pointers.data())) {
        return 1;
    }

    if (mode == Mode::table) {
        flatland::bench::TableReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.print_table(std::cout);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
