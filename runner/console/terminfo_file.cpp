#include "runner/console/terminfo_file.hpp"

#include <fstream>
#include <vector>

namespace flatland::harness {

std::optional<TerminfoEntry> read_terminfo_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // One byte more than allowed tells an oversized file from one of exactly the limit.
    std::vector<unsigned char> data(max_terminfo_file_size + 1);
    file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (file.bad()) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(file.gcount());
    if (size > max_terminfo_file_size) {
        return std::nullopt;
    }
    data.resize(size);
    return parse_terminfo_entry(data);
}

}  // namespace flatland::harness
