/*
 * Turns a terminal name into the path of its compiled entry by probing the file system; the file
 * found is not opened here. The name is checked first, because it becomes a path component. The
 * directory list is then built through the environment callback, and each directory in turn is
 * tried with two subdirectory names until a regular file turns up, so list order is precedence.
 * File system errors land in error codes and count as "not there", so the search moves on instead
 * of throwing.
 */
#include "console/terminfo_search.hpp"

#include <system_error>

namespace flatland::harness::detail {

namespace {

constexpr std::string_view shared_directory = "/usr/share/terminfo";

// Writes both digits, high nibble first: 'x' (0x78) gives "78". The unsigned parameter keeps bytes
// above 0x7F from turning into negative indexes.
std::string lower_case_hex(unsigned char c) {
    constexpr std::string_view digits = "0123456789abcdef";
    return {digits[c >> 4], digits[c & 0xF]};
}

bool is_existing_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::vector<std::string> terminfo_search_directories(const EnvironmentLookup& environment) {
    std::vector<std::string> directories;
    if (const char* terminfo = environment("TERMINFO")) {
        directories.emplace_back(terminfo);
    }
    // When this variable is set, its list takes the place of HOME and the built-in directories:
    // the function returns before reaching them.
    if (const char* list = environment("TERMINFO_DIRS")) {
        const std::string_view entries = list;
        std::size_t start = 0;
        while (true) {
            const std::size_t colon = entries.find(':', start);
            const std::string_view entry = entries.substr(start, colon - start);
            // An empty entry stands for the shared directory: "/a::/b" gives /a,
            // /usr/share/terminfo, /b, and a trailing colon adds the shared directory at the end.
            directories.emplace_back(entry.empty() ? shared_directory : entry);
            if (colon == std::string_view::npos) {
                break;
            }
            start = colon + 1;
        }
        return directories;
    }
    if (const char* home = environment("HOME")) {
        directories.push_back((std::filesystem::path(home) / ".terminfo").string());
    }
    directories.emplace_back("/etc/terminfo");
    directories.emplace_back("/lib/terminfo");
    directories.emplace_back(shared_directory);
    directories.emplace_back("/boot/system/data/terminfo");
    return directories;
}

bool is_safe_terminal_name(std::string_view name) {
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::optional<std::filesystem::path> find_terminfo_file(std::string_view name,
                                                        const EnvironmentLookup& environment) {
    if (!is_safe_terminal_name(name)) {
        return std::nullopt;
    }
    const std::string first(1, name.front());
    const std::string hex = lower_case_hex(static_cast<unsigned char>(name.front()));
    for (const std::string& directory : terminfo_search_directories(environment)) {
        std::error_code error;
        if (directory.empty() || !std::filesystem::is_directory(directory, error)) {
            continue;
        }
        // For "xterm" this tries x/xterm, then 78/xterm, before going on to the next directory.
        for (const std::string& subdirectory : {first, hex}) {
            auto candidate = std::filesystem::path(directory) / subdirectory / std::string(name);
            if (is_existing_file(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

}  // namespace flatland::harness::detail
