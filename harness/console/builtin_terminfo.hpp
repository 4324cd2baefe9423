#pragma once

// The entry used for the mintty terminal when the database has none for TERM.

#include "console/terminfo_entry.hpp"

namespace flatland::harness::detail {

// Name "cygwin", eight colours, sgr0 "\e[0m", bold "\e[1m", setaf "\e[3%p1%dm",
// setab "\e[4%p1%dm".
TerminfoEntry builtin_mintty_entry();

}  // namespace flatland::harness::detail
