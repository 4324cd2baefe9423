#pragma once

// A small console of our own behind the attribute channel: it answers the console mode query
// and keeps a text attribute (foreground bits 0-3, background bits 4-7) for standard output.
// On a terminal it shows attribute changes as SGR sequences; elsewhere it writes nothing, so
// a file receives the same bytes whether colours were asked for or not.

#include <cstdint>
#include <optional>

#include "console/console_output.hpp"

namespace flatland::harness::detail {

class TextAttributeConsole {
  public:
    // White on black: what a terminal is taken to show before any change.
    static constexpr std::uint16_t terminal_default_attribute = 0x07;

    explicit TextAttributeConsole(ConsoleOutput& output) : output_(output) {}

    // Succeeds only when standard output is a terminal.
    bool query_mode() const;

    // The current attribute, or nullopt when standard output is not a terminal. The first
    // attribute reported stands for the terminal's own colours, whatever its user's theme is.
    std::optional<std::uint16_t> read_attribute();

    // Going back to the first reported attribute resets the terminal (ESC [0m) so that the
    // user's theme returns; any other attribute sets its foreground and, unless it is the
    // reported one, its background. Returns false when nothing could be shown.
    bool set_attribute(std::uint16_t attribute);

  private:
    ConsoleOutput& output_;
    std::optional<std::uint16_t> reported_default_;
};

}  // namespace flatland::harness::detail
