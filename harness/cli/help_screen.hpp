#pragma once

// The text that -h and --help print.

#include <string>
#include <string_view>

namespace flatland::harness::detail {

// `invocation_name` is the program's first command-line word (argv[0]) as given, path and all.
std::string help_screen(std::string_view invocation_name);

}  // namespace flatland::harness::detail
