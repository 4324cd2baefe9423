#pragma once

// Captured output is bytes; reports show it as UTF-8 text.

#include <string>
#include <string_view>

namespace flatland::harness::detail {

// Copies valid UTF-8 unchanged and puts one U+FFFD in place of each invalid sequence (the
// longest prefix of a well-formed sequence, or a single byte that cannot start one).
std::string lossy_utf8(std::string_view bytes);

}  // namespace flatland::harness::detail
