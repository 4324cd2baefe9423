#pragma once

// A terminal capability entry read from the compiled terminfo format. Only the standard
// section is kept; extended capabilities are not needed for colours.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace flatland::harness::detail {

struct TerminfoEntry {
    // The names line, for example "xterm|xterm terminal emulator (X Window System)".
    std::string names;
    std::vector<bool> booleans;
    // Absent and cancelled numbers and strings are both nullopt.
    std::vector<std::optional<int>> numbers;
    std::vector<std::optional<std::string>> strings;

    // The first of the names.
    std::string primary_name() const;
    bool boolean(std::size_t index) const;
    std::optional<int> number(std::size_t index) const;
    const std::string* string(std::size_t index) const;
};

// Larger files are not terminal entries; the reader refuses them before parsing.
inline constexpr std::size_t max_terminfo_file_size = std::size_t{1} << 20;

// Reads an entry in the 16-bit-number (magic 0x011A) or the 32-bit-number (magic 0x021E) form.
// Every count, offset and length is checked against the data: a truncated, oversized or
// garbled entry gives nullopt.
std::optional<TerminfoEntry> parse_terminfo_entry(std::span<const unsigned char> data);

}  // namespace flatland::harness::detail
