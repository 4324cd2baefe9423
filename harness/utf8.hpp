#pragma once

// The harness's one UTF-8 decoder. Well-formed means no overlong forms, no surrogates and no
// values past U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// What starts a text: a well-formed character of `length` bytes, or an ill-formed sequence
// that stands for one U+FFFD, `length` bytes long: the longest prefix of a well-formed
// sequence, or a single byte that cannot start one. Length 0 only for an empty text.
struct Utf8Sequence {
    std::size_t length = 0;
    bool well_formed = false;
    char32_t code_point = 0;  // the character's value; 0 for an ill-formed sequence
};

Utf8Sequence first_utf8_sequence(std::string_view text) noexcept;

bool is_valid_utf8(std::string_view bytes) noexcept;

// Copies well-formed characters unchanged and puts one U+FFFD in place of each ill-formed
// sequence. Captured output is bytes; reports show it as text.
std::string lossy_utf8(std::string_view bytes);

// Characters, with each ill-formed sequence counting as one.
std::size_t utf8_length(std::string_view text) noexcept;

}  // namespace flatland::harness::detail
