/*
 * Forwards text to a ConsoleChannel; a coloured word is followed by a reset so that the text after
 * it is plain again.
 */
#include "report/console_writes.hpp"

namespace flatland::harness::detail {

void write_plain(ConsoleChannel& channel, std::string_view text) {
    channel.write(text);
}

void write_coloured(ConsoleChannel& channel, bool colour, std::string_view word, TermColor color) {
    if (colour) {
        channel.set_foreground(color);
    }
    channel.write(word);
    if (colour) {
        channel.reset();
    }
}

}  // namespace flatland::harness::detail
