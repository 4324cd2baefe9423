#pragma once

// The command line: syntax, options, validation and the help screen.

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/options.hpp"

namespace flatland::harness::detail {

struct HelpRequested {
    std::string text;  // the help screen, for the caller to write to standard output
};

struct OptionError {
    std::string message;  // without the "error: " prefix
};

using ParseResult = std::variant<HelpRequested, OptionError, RunOptions>;

// `words` are all command-line words; the first, the invocation name, only names the program
// on the help screen. Every free argument is a filter. Reads the no-capture variable, the test
// protocol's filter (used when no free argument is given) and shard variables (an invalid shard
// is an OptionError) and, with time options, the three time-threshold variables; an invalid
// threshold value is a failed check on the calling thread.
ParseResult parse_options(std::span<const std::string_view> words);

}  // namespace flatland::harness::detail
