/*
 * Turns environment variables into the description of a test table, and supplies the names and
 * bodies of that table's tests. The kind is settled first, since the default count depends on it.
 * An unknown kind or a malformed number ends the process with status 2.
 */
#include "bench_table.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace flatland::bench {
namespace {

// A string_view need not end in a zero byte, so each is printed with its length as the precision,
// which printf takes as an int.
[[noreturn]] void refuse(std::string_view variable, std::string_view value) {
    std::fprintf(stderr, "bad value for %.*s: '%.*s'\n", static_cast<int>(variable.size()),
                 variable.data(), static_cast<int>(value.size()), value.data());
    std::exit(2);
}

std::size_t number_from_environment(const char* variable, std::size_t fallback) {
    const char* value = std::getenv(variable);
    if (value == nullptr) {
        return fallback;
    }
    const std::string_view text(value);
    std::size_t number = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: for 12x parsing stops at x, short of the end. Empty text, a
    // sign or a value too large for size_t is refused as well.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        refuse(variable, text);
    }
    return number;
}

}  // namespace

BenchTable bench_table_from_environment() {
    BenchTable table;
    const char* name = std::getenv("FLATLAND_BENCH_TABLE");
    const std::string_view kind = name != nullptr ? name : "trivial";
    if (kind == "trivial") {
        table.kind = BenchTable::Trivial;
        table.count = number_from_environment("FLATLAND_BENCH_COUNT", 10000);
    } else if (kind == "cpu") {
        table.kind = BenchTable::Cpu;
        table.count = number_from_environment("FLATLAND_BENCH_COUNT", 200);
        // Reading the spin time now reports a bad value before the tests start, and keeps that
        // first read out of a test's busy time.
        table.spin = cpu_test_spin();
    } else if (kind == "crash") {
        table.kind = BenchTable::Crash;
        table.count = number_from_environment("FLATLAND_BENCH_COUNT", 200);
    } else {
        refuse("FLATLAND_BENCH_TABLE", kind);
    }
    return table;
}

std::chrono::microseconds cpu_test_spin() {
    static const std::chrono::microseconds spin(
        number_from_environment("FLATLAND_BENCH_SPIN_US", 5000));
    return spin;
}

void spin_cpu(std::chrono::microseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
    }
}

std::string bench_test_name(std::size_t index) {
    char name[32];
    // Five digits are a minimum: 42 gives t00042, 100000 gives t100000. Even a 20-digit index fits
    // the buffer.
    std::snprintf(name, sizeof name, "t%05zu", index);
    return name;
}

const char* bench_group_name(const BenchTable& table) {
    switch (table.kind) {
        case BenchTable::Trivial:
            return "trivial";
        case BenchTable::Cpu:
            return "cpu";
        case BenchTable::Crash:
            return "crash";
    }
    return "";
}

std::string bench_test_full_name(const BenchTable& table, std::size_t index) {
    return std::string(bench_group_name(table)) + "." + bench_test_name(index);
}

BenchTestBody bench_test_body(const BenchTable& table) {
    switch (table.kind) {
        case BenchTable::Trivial:
            return [] {};
        case BenchTable::Cpu:
            // A plain function pointer cannot carry captures, so the body asks cpu_test_spin()
            // instead of using table.spin.
            return [] { spin_cpu(cpu_test_spin()); };
        case BenchTable::Crash:
            return [] { std::abort(); };
    }
    return [] {};
}

}  // namespace flatland::bench
