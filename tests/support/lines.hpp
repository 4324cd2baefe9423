#pragma once

// A text's lines, without their line feeds.

#include <sstream>
#include <string>
#include <vector>

namespace flatland::testing {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace flatland::testing
