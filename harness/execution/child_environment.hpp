#pragma once

// The environment and arguments of a process that this program starts again as itself: a death
// check's child or an isolated run's worker.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flatland::harness::detail {

// This process's environment without the variables `removed`, and with `added`
// ("NAME=value").
std::vector<std::string> environment_without(std::span<const std::string_view> removed,
                                             std::string added);

// The NULL-terminated array of pointers that execve and posix_spawn take; valid while `texts`
// is unchanged.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

}  // namespace flatland::harness::detail
