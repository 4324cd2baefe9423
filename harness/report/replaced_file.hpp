#pragma once

// A file that readers only ever see whole: its new content goes to a temporary file beside it
// ("<path>.<process id>.tmp", in the same directory, so that renaming is atomic), which is then
// renamed over it.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// "<path>.<process id>.tmp".
std::string temporary_path_for(const std::string& path);

// Creates the temporary file and removes it again, so that a report that cannot be written is
// known before the run rather than after it. Throws IoError.
void check_replaceable(const std::string& path);

// Writes the pieces, one after another, to the temporary file and renames it over `path`. On
// failure the temporary file is removed and IoError thrown; `path` is then left as it was.
void replace_file(const std::string& path, std::span<const std::string_view> pieces);
void replace_file(const std::string& path, std::initializer_list<std::string_view> pieces);

}  // namespace flatland::harness::detail
