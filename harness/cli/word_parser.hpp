#pragma once

// The syntax of the command line: splits the words into free arguments and option
// occurrences, and rejects unknown names, missing or unexpected values and repeated options.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/option_table.hpp"

namespace flatland::harness::detail {

struct ParsedWords {
    std::vector<std::string> free_arguments;
    // Per option, one entry per occurrence: its value, or nullopt for a flag and for
    // --report-time without an attached value.
    std::array<std::vector<std::optional<std::string>>, option_count> occurrences;

    bool has(OptionId id) const noexcept { return !occurrences[index_of(id)].empty(); }

    // The value of the option's first occurrence, if it has one.
    std::optional<std::string> value(OptionId id) const {
        const auto& found = occurrences[index_of(id)];
        return found.empty() ? std::nullopt : found.front();
    }
};

// `arguments` are the words after the program's invocation name.
std::variant<ParsedWords, OptionError> parse_words(std::span<const std::string_view> arguments);

}  // namespace flatland::harness::detail
