/*
 * Writes the closing verdict in three pieces, so that only the word "ok" or "FAILED" is coloured.
 */
#include "report/summary_line.hpp"

#include "report/console_writes.hpp"
#include "report/report_text.hpp"

namespace flatland::harness::detail {

void write_summary_line(ConsoleChannel& channel, bool colour, const RunTally& tally) {
    const bool success = tally.failed == 0;
    write_plain(channel, "\ntest result: ");
    if (success) {
        write_coloured(channel, colour, "ok", TermColor::Green);
    } else {
        write_coloured(channel, colour, "FAILED", TermColor::Red);
    }
    // Begins with ". ", which ends the verdict.
    write_plain(channel, summary_text(tally));
}

}  // namespace flatland::harness::detail
