#pragma once

// Loads a compiled entry from a file, refusing files larger than any real entry.

#include <filesystem>
#include <optional>

#include "console/terminfo_entry.hpp"

namespace flatland::harness::detail {

// nullopt when the file cannot be read, is too large or does not parse.
std::optional<TerminfoEntry> read_terminfo_file(const std::filesystem::path& path);

}  // namespace flatland::harness::detail
