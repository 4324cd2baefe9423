#include "console/terminfo_file.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace flatland::harness::detail {

std::optional<TerminfoEntry> read_terminfo_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // Read in chunks up to one byte more than allowed, which tells an oversized file from one
    // of exactly the limit. Entries are a few kilobytes: a buffer of the full limit would cost
    // every start of the harness a megabyte of zeroed pages.
    std::vector<unsigned char> data;
    std::array<char, 8192> chunk;
    while (data.size() <= max_terminfo_file_size) {
        const std::size_t wanted = std::min(chunk.size(), max_terminfo_file_size + 1 - data.size());
        file.read(chunk.data(), static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(file.gcount());
        data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < wanted) {
            break;
        }
    }
    if (file.bad()) {
        return std::nullopt;
    }
    if (data.size() > max_terminfo_file_size) {
        return std::nullopt;
    }
    return parse_terminfo_entry(data);
}

}  // namespace flatland::harness::detail
