/*
 * Writes a closing section in two passes over the tests: first the outputs, gathered into one
 * string in the order given, then the sorted names under the same heading again.
 */
#include "report/result_section.hpp"

#include <algorithm>
#include <string>

#include "report/console_writes.hpp"
#include "utf8.hpp"

namespace flatland::harness::detail {

void write_result_section(ConsoleChannel& channel, std::string_view title,
                          const std::vector<ReportedTest>& tests) {
    const std::string heading = "\n" + std::string(title) + ":\n";
    write_plain(channel, heading);

    std::vector<std::string_view> names;
    names.reserve(tests.size());
    std::string outputs;
    for (const ReportedTest& reported : tests) {
        names.push_back(reported.test.name);
        if (!reported.output.empty()) {
            outputs += "---- ";
            outputs += reported.test.name;
            outputs += " stdout ----\n";
            // Captured output is arbitrary bytes; ill-formed sequences become U+FFFD before they
            // reach the console.
            outputs += lossy_utf8(reported.output);
            outputs += "\n";
        }
    }
    // When no test printed anything, the two headings follow each other directly.
    if (!outputs.empty()) {
        write_plain(channel, "\n");
        write_plain(channel, outputs);
    }

    write_plain(channel, heading);
    std::stable_sort(names.begin(), names.end());
    for (std::string_view name : names) {
        write_plain(channel, "    " + std::string(name) + "\n");
    }
}

}  // namespace flatland::harness::detail
