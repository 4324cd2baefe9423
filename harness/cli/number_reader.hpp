#pragma once

// Reads the numbers of the command line and of the environment: unsigned decimal, 64 bits,
// an optional leading "+", nothing else.

#include <cstdint>
#include <string_view>
#include <variant>

namespace flatland::harness::detail {

// Why a text is not a number, in the words the error messages use.
struct NumberError {
    std::string_view reason;
};

// The reason of a number written correctly but too large for 64 bits.
inline constexpr std::string_view too_large_reason = "number too large to fit in target type";

std::variant<std::uint64_t, NumberError> read_unsigned(std::string_view text);

}  // namespace flatland::harness::detail
