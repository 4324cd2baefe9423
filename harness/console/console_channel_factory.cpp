/*
 * Chooses whether output is coloured by escape sequences or by console attributes. With TERM set,
 * it tries a terminfo file and then the built-in entry; if neither applies, it falls back to the
 * attribute channel. The output is moved only in the branch that returns, so exactly one channel
 * owns it.
 */
#include "console/console_channel_factory.hpp"

#include <optional>
#include <string_view>

#include "console/builtin_terminfo.hpp"
#include "console/console_attribute_channel.hpp"
#include "console/escape_sequence_channel.hpp"
#include "console/terminfo_file.hpp"
#include "console/terminfo_search.hpp"

namespace flatland::harness::detail {

namespace {

std::optional<TerminfoEntry> terminal_entry(const char* term,
                                            const EnvironmentLookup& environment) {
    // A file that is not found and one that cannot be read both lead on to the MSYSCON test.
    if (const auto path = find_terminfo_file(term, environment)) {
        if (auto entry = read_terminfo_file(*path)) {
            return entry;
        }
    }
    const char* console = environment("MSYSCON");
    // The null test comes first because a string_view must not be built from a null pointer.
    if (console != nullptr && std::string_view(console) == "mintty.exe") {
        return builtin_mintty_entry();
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<ConsoleChannel> create_console_channel(const EnvironmentLookup& environment,
                                                       std::unique_ptr<ConsoleOutput> output) {
    if (const char* term = environment("TERM")) {
        if (auto entry = terminal_entry(term, environment)) {
            return std::make_unique<EscapeSequenceChannel>(std::move(*entry), std::move(output));
        }
    }
    return std::make_unique<ConsoleAttributeChannel>(std::move(output));
}

}  // namespace flatland::harness::detail
