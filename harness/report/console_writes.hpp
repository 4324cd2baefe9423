#pragma once

// The two ways the pretty and terse formats put text on the console. Pieces are not flushed
// one by one: the report flushes once an event is written (ReportWriter::on_event_end).

#include <string_view>

#include "console/console_channel.hpp"

namespace flatland::harness::detail {

void write_plain(ConsoleChannel& channel, std::string_view text);

// Sets the colour around the word only when `colour` is on; a colour error stops before the
// word is written.
void write_coloured(ConsoleChannel& channel, bool colour, std::string_view word, TermColor color);

}  // namespace flatland::harness::detail
