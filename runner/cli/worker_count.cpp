/*
 * Decides how many workers a run uses: the explicit option wins, then the environment variable,
 * then the processor count.
 */
#include <thread>
#include <variant>

#include "core/failure.hpp"
#include "runner/cli/environment.hpp"
#include "runner/cli/number_reader.hpp"
#include "runner/options.hpp"

namespace flatland::harness {

std::uint64_t worker_count(const RunOptions& options) {
    if (options.test_threads) {
        return *options.test_threads;
    }
    // Read on every call: the report and the run loop each ask once.
    if (const auto value = cli::read_text_variable(cli::test_threads_variable)) {
        const auto number = cli::read_unsigned(*value);
        const auto* count = std::get_if<std::uint64_t>(&number);
        // Null means the text was not read as an unsigned number. Zero is refused as well, so "0"
        // fails like "abc".
        if (count == nullptr || *count == 0) {
            core::fail(std::string(cli::test_threads_variable) + " is `" + *value +
                           "`, should be a positive integer.",
                       FLATLAND_HERE);
        }
        return *count;
    }
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown.
    return processors == 0 ? 1 : processors;
}

}  // namespace flatland::harness
