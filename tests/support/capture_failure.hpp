#pragma once

// Runs a callable and hands back the failed check it raised, if any, so that tests of the
// library can assert on the message and the location. The failure report that the check
// writes to std::cerr is kept out of the test's output.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <flatland/failure.hpp>

#include "checks_internal.hpp"

namespace flatland::testing {

struct RaisedFailure {
    std::string message;
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string report;  // what the failed check wrote to std::cerr
};

template <class Callable>
std::optional<RaisedFailure> capture_failure(Callable&& callable) {
    std::ostringstream report;
    std::streambuf* const previous = std::cerr.rdbuf(report.rdbuf());
    std::optional<RaisedFailure> raised;
    try {
        std::forward<Callable>(callable)();
    } catch (const core::CheckFailure& failure) {
        core::detail::failure_handled();
        raised = RaisedFailure{failure.message(),
                               failure.where().file,
                               failure.where().line,
                               failure.where().column,
                               {}};
    } catch (...) {
        std::cerr.rdbuf(previous);
        throw;
    }
    std::cerr.rdbuf(previous);
    if (raised) {
        raised->report = report.str();
    }
    return raised;
}

// Runs a callable whose non-fatal checks may fail, and hands back the first failure they
// recorded along with everything the checks wrote to std::cerr.
struct RecordedFailures {
    std::optional<core::detail::RecordedFailure> first;
    std::string reports;
};

template <class Callable>
RecordedFailures capture_recorded(Callable&& callable) {
    static_cast<void>(core::detail::take_recorded_failure());
    std::ostringstream reports;
    std::streambuf* const previous = std::cerr.rdbuf(reports.rdbuf());
    try {
        std::forward<Callable>(callable)();
    } catch (...) {
        std::cerr.rdbuf(previous);
        throw;
    }
    std::cerr.rdbuf(previous);
    return RecordedFailures{core::detail::take_recorded_failure(), reports.str()};
}

// The source text at a failure's location, from its column to the end of the line: lets a
// test check that a location designates the expression it should without pinning numbers.
inline std::string source_at(const RaisedFailure& failure) {
    std::ifstream file(std::string(FLATLAND_SOURCE_DIR) + "/" + failure.file);
    std::string line;
    for (std::uint32_t number = 1; number <= failure.line && std::getline(file, line); ++number) {
    }
    if (!file || failure.column == 0 || failure.column > line.size()) {
        return "<no source at " + failure.file + ":" + std::to_string(failure.line) + ":" +
               std::to_string(failure.column) + ">";
    }
#if defined(__clang__)
    // clang places a macro invocation at its closing parenthesis; the invocation starts at
    // the nearest macro name before it.
    const std::size_t start = line.rfind("FLATLAND_", failure.column - 1);
    if (start != std::string::npos) {
        return line.substr(start);
    }
#endif
    return line.substr(failure.column - 1);
}

}  // namespace flatland::testing
