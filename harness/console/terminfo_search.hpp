#pragma once

// Where the compiled entry of a terminal name lives: the directory list built from TERMINFO,
// TERMINFO_DIRS and HOME, and the two file layouts inside each directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/environment_lookup.hpp"

namespace flatland::harness::detail {

// The directories to search, in order; directories that do not exist are still listed.
std::vector<std::string> terminfo_search_directories(const EnvironmentLookup& environment);

// A name taken from the environment must stay inside the directory it is looked up in.
bool is_safe_terminal_name(std::string_view name);

// The first existing entry file for the name: "<dir>/<c>/<name>", else "<dir>/<hex of c>/<name>"
// where c is the first character of the name. nullopt when there is none or the name is unsafe.
std::optional<std::filesystem::path> find_terminfo_file(std::string_view name,
                                                        const EnvironmentLookup& environment);

}  // namespace flatland::harness::detail
