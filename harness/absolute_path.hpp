#pragma once

// Paths of files that a run touches again at its end (the JUnit report, the premature-exit file):
// a test may change the current directory meanwhile, so they are fixed when the run starts.

#include <string>

namespace flatland::harness::detail {

// `path` from the current directory, made absolute. Unchanged when it is absolute already, empty,
// or when the current directory has no name (removed): there is nothing better to fix it to.
std::string absolute_path(const std::string& path);

}  // namespace flatland::harness::detail
