// Feeds arbitrary command lines to the option parser. Every input must end in the help
// screen (naming the program as invoked), an error message or a set of options whose filters
// are words of the command line, in their order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/environment.hpp"

namespace {

namespace cli = flatland::harness::detail;

constexpr std::string_view invocation_name = "fuzzed-program";

// With the harness's variables unset no value can be invalid, so no failed check can arise, and
// every filter comes from the command line.
bool clear_harness_variables() {
    for (const std::string_view name :
         {cli::nocapture_variable, cli::test_threads_variable, cli::unit_time_variable,
          cli::integration_time_variable, cli::documentation_time_variable,
          cli::test_filter_variable, cli::total_shards_variable, cli::shard_index_variable}) {
        ::unsetenv(name.data());
    }
    return true;
}

// Whether `filters` can be picked from `arguments` in order: each filter is a whole word.
bool in_command_line_order(const std::vector<std::string>& filters,
                           std::span<const std::string_view> arguments) {
    auto next = arguments.begin();
    for (const std::string& filter : filters) {
        next = std::find(next, arguments.end(), filter);
        if (next == arguments.end()) {
            return false;
        }
        ++next;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool cleared = clear_harness_variables();
    (void)cleared;

    // Words are separated by NUL bytes; the invocation name comes first.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> words{invocation_name};
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        words.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    const auto result = cli::parse_options(words);
    if (const auto* help = std::get_if<cli::HelpRequested>(&result)) {
        if (!help->text.starts_with("Usage: " + std::string(invocation_name) + " [OPTIONS]")) {
            std::abort();
        }
    } else if (const auto* error = std::get_if<cli::OptionError>(&result)) {
        if (error->message.empty()) {
            std::abort();
        }
    } else if (const auto* options = std::get_if<cli::RunOptions>(&result)) {
        if (!in_command_line_order(options->filters, std::span(words).subspan(1))) {
            std::abort();
        }
    } else {
        std::abort();
    }
    return 0;
}
