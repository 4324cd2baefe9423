#pragma once

// Collects the runs of the suite in-process and prints the comparison table: one markdown row
// per measure, flatland against its baseline.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace flatland::bench {

class TableReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    // "| measure | flatland | baseline | ratio | target | met |" rows, without a header.
    void print_table(std::ostream& out) const;

  private:
    struct Figures {
        double nanoseconds_per_op;  // the best of the repetitions: the least disturbed one
        std::optional<double> bytes_per_value;
    };

    std::optional<Figures> figures(const std::string& name) const;

    std::map<std::string, Figures> figures_;
};

}  // namespace flatland::bench
