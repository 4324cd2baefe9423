/*
 * Translates 16-colour console attributes into SGR sequences for a terminal. A first successful
 * read_attribute() records the default; set_attribute() compares with it, so without that read
 * even 0x07 is written as explicit colours. Each call asks again whether the output is a terminal.
 */
#include "console/text_attribute_console.hpp"

#include <string>

#include "io_error.hpp"

namespace flatland::harness::detail {

namespace {

// The SGR colour offset (0 to 7) of the red, green and blue console bits.
unsigned sgr_color_offset(unsigned bits) {
    // Red and blue swap ends while green stays: console bit 4 (red) becomes 1, and bit 1 (blue)
    // becomes 4.
    return ((bits & 4U) >> 2) | (bits & 2U) | ((bits & 1U) << 2);
}

// 30-37 and 90-97 for a foreground, 40-47 and 100-107 for a background.
unsigned sgr_code(unsigned bits, unsigned normal_base) {
    const unsigned base = (bits & 8U) != 0 ? normal_base + 60 : normal_base;
    return base + sgr_color_offset(bits);
}

}  // namespace

bool TextAttributeConsole::query_mode() const {
    return output_.is_terminal();
}

std::optional<std::uint16_t> TextAttributeConsole::read_attribute() {
    if (!query_mode()) {
        return std::nullopt;
    }
    if (!reported_default_) {
        reported_default_ = terminal_default_attribute;
    }
    return terminal_default_attribute;
}

bool TextAttributeConsole::set_attribute(std::uint16_t attribute) {
    if (!query_mode()) {
        return false;
    }
    std::string sequence;
    if (reported_default_ && attribute == *reported_default_) {
        sequence = "\x1b[0m";
    } else {
        const unsigned foreground = attribute & 0xFU;
        const unsigned background = (attribute >> 4) & 0xFU;
        sequence = "\x1b[" + std::to_string(sgr_code(foreground, 30));
        // With 0x07 reported, 0x0C gives "ESC[91m", as its background 0 matches the default, and
        // 0x1C gives "ESC[91;44m".
        if (!reported_default_ || background != ((*reported_default_ >> 4) & 0xFU)) {
            sequence += ';' + std::to_string(sgr_code(background, 40));
        }
        sequence += 'm';
    }
    try {
        output_.write(sequence);
    } catch (const IoError&) {
        return false;
    }
    return true;
}

}  // namespace flatland::harness::detail
