/*
 * Turns benchmark runs into a markdown comparison with pass or fail verdicts. While the suite
 * runs, the library hands results to ReportRuns, which reduces them to one entry per benchmark
 * name in `figures_`. Once the suite is over, print_table walks a fixed list of pairs, looks both
 * names up in that map and divides the first figure by the second. Called before the runs, it
 * would find no figures and print n/a in each row.
 */
#include "table_reporter.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace flatland::bench {
namespace {

enum class Measure { time, bytes };

struct Row {
    const char* measure;
    const char* flatland;
    const char* baseline;
    Measure kind;
    std::optional<double> target;  // the ratio must not exceed it; none: reported only
};

// The name strings are the keys for looking up figures, so they must equal the registered
// benchmark names exactly; a mismatch doesn't fail, it just turns the row into n/a. Rows print in
// this order.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"sparse grid random `get` vs `absl::flat_hash_map` per point",
         "sparse/random_get/flatland", "sparse/random_get/absl", Measure::time, 1.0},
        {"sparse grid coherent `get` vs `absl::flat_hash_map` per point",
         "sparse/coherent_get/flatland", "sparse/coherent_get/absl", Measure::time, 0.33},
        {"sparse grid `set` (existing points) vs `absl::flat_hash_map`",
         "sparse/set_existing/flatland", "sparse/set_existing/absl", Measure::time, 1.0},
        {"sparse grid bytes per value vs `absl::flat_hash_map`, 80% density",
         "sparse/bytes_per_value/80%/flatland", "sparse/bytes_per_value/80%/absl", Measure::bytes,
         0.35},
        {"sparse grid bytes per value vs `absl::flat_hash_map`, 20% density",
         "sparse/bytes_per_value/20%/flatland", "sparse/bytes_per_value/20%/absl", Measure::bytes,
         1.1},
        {"sparse grid bytes per value vs `absl::flat_hash_map`, 5% density",
         "sparse/bytes_per_value/5%/flatland", "sparse/bytes_per_value/5%/absl", Measure::bytes,
         std::nullopt},
        {"passing equality check vs bare comparison", "check/assert_eq/flatland",
         "check/assert_eq/bare", Measure::time, 1.05},
        // The checked loop is the bare one plus the overflow branch, the least a checked
        // multiply can add: 7 instructions per multiply against 6 (both loops disassembled),
        // and two branches against one. The line is that instruction ratio.
        {"passing checked multiply vs bare multiply", "check/multiply/flatland",
         "check/multiply/bare", Measure::time, 1.17},
        {"passing checked multiply vs bare multiply, each product feeding the next",
         "check/multiply_chain/flatland", "check/multiply_chain/bare", Measure::time, std::nullopt},
        {"`Grid2D::get` vs hand-indexed vector (range test included)", "grid_2d/get/flatland",
         "grid_2d/get/vector", Measure::time, 1.1},
        {"sparse grid `set` (new points) vs `absl::flat_hash_map`", "sparse/set_new/flatland",
         "sparse/set_new/absl", Measure::time, std::nullopt},
        {"sparse grid `remove` until empty vs `absl::flat_hash_map`",
         "sparse/remove_until_empty/flatland", "sparse/remove_until_empty/absl", Measure::time,
         std::nullopt},
        {"sparse grid random `get` vs `std::unordered_map` per point", "sparse/random_get/flatland",
         "sparse/random_get/std", Measure::time, std::nullopt},
        {"sparse grid bytes per value vs `std::unordered_map`, 20% density",
         "sparse/bytes_per_value/20%/flatland", "sparse/bytes_per_value/20%/std", Measure::bytes,
         std::nullopt},
    };
    return table;
}

// The pattern must take exactly one double. Text beyond 63 characters is cut off, not overrun.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string with_unit(double value, Measure kind) {
    if (kind == Measure::bytes) {
        return format("%.1f B/value", value);
    }
    return format(value < 10 ? "%.2f ns" : "%.1f ns", value);
}

}  // namespace

// Prints nothing; returning true lets the library go on to run the benchmarks.
bool TableReporter::ReportContext(const Context&) {
    return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Repetitions also yield aggregates such as the standard deviation under the same function
        // name. Let through, a small deviation would win the minimum below and pass for the best
        // time.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) {
            continue;
        }
        // A benchmark that does many operations per iteration says how many in "ops"; without it,
        // one iteration counts as one operation.
        const auto ops = run.counters.find("ops");
        const double per_run = ops == run.counters.end() ? 1.0 : ops->second.value;
        // The adjusted time is per iteration in the run's own unit, so dividing by the multiplier
        // gives seconds. For example, 50 ms with 250,000 ops: 50 * 1e9 / 1000 / 250,000 = 200 ns
        // per operation.
        const double nanoseconds = run.GetAdjustedRealTime() * 1e9 /
                                   benchmark::GetTimeUnitMultiplier(run.time_unit) / per_run;
        std::optional<double> bytes;
        if (const auto found = run.counters.find("bytes_per_value"); found != run.counters.end()) {
            bytes = found->second.value;
        }
        // The function name leaves out suffixes such as "/iterations:1", so it matches the names
        // in the table.
        const std::string name = run.run_name.function_name;
        // The first run of a name creates its entry. Later repetitions can only lower the time,
        // and the byte figure stays that of the first run.
        const auto [known, inserted] = figures_.try_emplace(name, Figures{nanoseconds, bytes});
        if (!inserted) {
            known->second.nanoseconds_per_op =
                std::min(known->second.nanoseconds_per_op, nanoseconds);
        }
    }
}

// Empty when no usable run of that name was recorded, for instance because a filter excluded it.
std::optional<TableReporter::Figures> TableReporter::figures(const std::string& name) const {
    const auto found = figures_.find(name);
    if (found == figures_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void TableReporter::print_table(std::ostream& out) const {
    for (const Row& row : rows()) {
        const auto pick = [&row, this](const char* name) -> std::optional<double> {
            const auto found = figures(name);
            if (!found) {
                return std::nullopt;
            }
            return row.kind == Measure::bytes ? found->bytes_per_value
                                              : std::optional(found->nanoseconds_per_op);
        };
        const std::optional<double> flatland = pick(row.flatland);
        const std::optional<double> baseline = pick(row.baseline);
        const std::string target = row.target ? format("<= %.2f", *row.target) : "-";
        // A baseline of zero can't be divided by. A row with a target but no figures counts as not
        // met.
        if (!flatland || !baseline || *baseline <= 0) {
            out << "| " << row.measure << " | n/a | n/a | n/a | " << target << " | "
                << (row.target ? "no" : "-") << " |\n";
            continue;
        }
        // Rounded as printed, so that the verdict agrees with the ratio shown.
        const std::string ratio = format("%.2f", *flatland / *baseline);
        // A ratio of 1.004 prints as 1.00 and so meets a target of 1.0.
        const std::string met = !row.target ? "-" : std::stod(ratio) <= *row.target ? "yes" : "no";
        out << "| " << row.measure << " | " << with_unit(*flatland, row.kind) << " | "
            << with_unit(*baseline, row.kind) << " | " << ratio << " | " << target << " | " << met
            << " |\n";
    }
}

}  // namespace flatland::bench
