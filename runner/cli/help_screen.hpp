#pragma once

// The text that -h and --help print.

#include <string>
#include <string_view>

namespace flatland::harness::detail {

// `usage_word` is the first command-line word after the program's invocation name.
std::string help_screen(std::string_view usage_word);

}  // namespace flatland::harness::detail
