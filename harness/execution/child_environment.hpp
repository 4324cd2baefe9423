#pragma once

// The environment and arguments of a process that this program starts again as itself: a death
// check's child or an isolated run's worker.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flatland::harness::detail {

// This process's environment without the harness's variables (harness_variables) but those
// `kept`, and with `added` ("NAME=value").
std::vector<std::string> child_environment(std::span<const std::string_view> kept,
                                           std::string added);

// The NULL-terminated array of pointers that execve and posix_spawn take; valid while `texts`
// is unchanged.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

}  // namespace flatland::harness::detail
