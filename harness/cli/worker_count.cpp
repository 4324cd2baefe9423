/*
 * Picks the number of parallel tests from the parsed option, the environment text or the machine,
 * in that order. The text is parsed only when the option is absent, so a malformed value does not
 * stop a run that gives the option.
 */
#include "cli/worker_count.hpp"

#include <thread>
#include <variant>

#include <flatland/failure.hpp>

#include "cli/environment.hpp"
#include "cli/number_reader.hpp"

namespace flatland::harness::detail {

std::uint64_t worker_count(const RunOptions& options) {
    if (options.test_threads) {
        return *options.test_threads;
    }
    if (const auto& value = options.test_threads_text) {
        const auto number = read_unsigned(*value);
        const auto* count = std::get_if<std::uint64_t>(&number);
        if (count == nullptr || *count == 0) {
            core::fail(std::string(test_threads_variable) + " is `" + *value +
                           "`, should be a positive integer.",
                       FLATLAND_HERE);
        }
        return *count;
    }
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is not known.
    return processors == 0 ? 1 : processors;
}

}  // namespace flatland::harness::detail
