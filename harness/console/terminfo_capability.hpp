#pragma once

// Positions of the capabilities the channel needs in the compiled entry's number and string
// arrays. They follow the standard capability order of the compiled format.

#include <cstddef>

namespace flatland::harness::detail::terminfo_capability {

inline constexpr std::size_t max_colors = 13;  // number "colors"

inline constexpr std::size_t enter_bold_mode = 27;      // string "bold"
inline constexpr std::size_t exit_attribute_mode = 39;  // string "sgr0"
inline constexpr std::size_t set_attributes = 131;      // string "sgr"
inline constexpr std::size_t orig_pair = 297;           // string "op"
inline constexpr std::size_t set_a_foreground = 359;    // string "setaf"
inline constexpr std::size_t set_a_background = 360;    // string "setab"

}  // namespace flatland::harness::detail::terminfo_capability
