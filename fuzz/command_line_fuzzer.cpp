// Feeds arbitrary command lines to the option parser. Every input must end in the help
// screen, an error message or a set of options.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "runner/cli/command_line.hpp"
#include "runner/cli/environment.hpp"

namespace {

// With the harness's variables unset no value can be invalid, so no failed check can arise.
bool clear_harness_variables() {
    namespace cli = flatland::harness::detail;
    for (const std::string_view name :
         {cli::nocapture_variable, cli::test_threads_variable, cli::unit_time_variable,
          cli::integration_time_variable, cli::documentation_time_variable}) {
        ::unsetenv(name.data());
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool cleared = clear_harness_variables();
    (void)cleared;

    // Words are separated by NUL bytes; the first is the invocation name.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> words{"fuzzed-program"};
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        words.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    const auto result = flatland::harness::detail::parse_options(words);
    if (const auto* help = std::get_if<flatland::harness::detail::HelpRequested>(&result)) {
        if (help->text.empty()) {
            std::abort();
        }
    } else if (const auto* error = std::get_if<flatland::harness::detail::OptionError>(&result)) {
        if (error->message.empty()) {
            std::abort();
        }
    } else if (!std::holds_alternative<flatland::harness::detail::RunOptions>(result)) {
        std::abort();
    }
    return 0;
}
