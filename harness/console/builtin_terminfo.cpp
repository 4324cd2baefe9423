/*
 * Builds a small terminal description in memory, filling in just a name, the colour count and four
 * escape sequences.
 */
#include "console/builtin_terminfo.hpp"

#include "console/terminfo_capability.hpp"

namespace flatland::harness::detail {

TerminfoEntry builtin_mintty_entry() {
    namespace cap = terminfo_capability;
    TerminfoEntry entry;
    entry.names = "cygwin";
    entry.numbers.resize(cap::max_colors + 1);
    entry.numbers[cap::max_colors] = 8;
    // Capabilities are indices into the table, so set_a_background has to be the largest of the
    // four stored below.
    entry.strings.resize(cap::set_a_background + 1);
    entry.strings[cap::exit_attribute_mode] = "\x1b[0m";
    entry.strings[cap::enter_bold_mode] = "\x1b[1m";
    entry.strings[cap::set_a_foreground] = "\x1b[3%p1%dm";
    entry.strings[cap::set_a_background] = "\x1b[4%p1%dm";
    return entry;
}

}  // namespace flatland::harness::detail
