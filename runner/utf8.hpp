#pragma once

#include <cstddef>
#include <string_view>

namespace flatland::harness::detail {

// Bytes of the well-formed UTF-8 character that starts `text` (no overlong forms, surrogates
// or values past U+10FFFF), or 0 when `text` is empty or does not start with one.
std::size_t utf8_character_length(std::string_view text) noexcept;

bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace flatland::harness::detail
