/*
 * Joins a relative path to the current directory without requiring that the file exists, and
 * returns the input if that fails.
 */
#include "absolute_path.hpp"

#include <filesystem>
#include <system_error>

namespace flatland::harness::detail {

std::string absolute_path(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return path;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace flatland::harness::detail
