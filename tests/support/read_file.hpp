#pragma once

// The whole content of a file as bytes (empty when it cannot be read), for tests that check
// what a program wrote to disk.

#include <fstream>
#include <sstream>
#include <string>

namespace flatland::testing {

inline std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace flatland::testing
