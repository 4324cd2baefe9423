#pragma once

// Channel creation with the environment and the output given explicitly: the driver passes the
// run's terminal variables and standard output.

#include <memory>

#include "console/console_channel.hpp"
#include "console/console_output.hpp"
#include "console/environment_lookup.hpp"

namespace flatland::harness::detail {

// An escape-sequence channel when TERM names a readable entry (or, failing that, when
// MSYSCON is "mintty.exe"); otherwise a console attribute channel. Never fails.
std::unique_ptr<ConsoleChannel> create_console_channel(const EnvironmentLookup& environment,
                                                       std::unique_ptr<ConsoleOutput> output);

}  // namespace flatland::harness::detail
