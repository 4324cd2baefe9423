#pragma once

// The harness's side of death checks (flatland/death_check.hpp). A death check runs its
// statement in a child: the program executed again with FLATLAND_TEST_DEATH_CHILD=N, running
// only the current test, which passes over its first N-1 death checks and runs the statement
// of the N-th alone. Each attempt of a test numbers its death checks from 1.

#include <cstdint>
#include <optional>
#include <string_view>

namespace flatland::harness::detail {

// For the process's run: in a child, the number of the death check whose statement it runs.
void set_death_check_child(std::optional<std::uint64_t> ordinal) noexcept;

// While the child runs the statement: exits pass through untouched, since the parent judges
// the status.
bool death_check_statement_running() noexcept;

// The test the calling thread runs, for one attempt: its death checks are numbered from here.
class DeathCheckScope {
  public:
    explicit DeathCheckScope(std::string_view test_name) noexcept;
    ~DeathCheckScope();
    DeathCheckScope(const DeathCheckScope&) = delete;
    DeathCheckScope& operator=(const DeathCheckScope&) = delete;
};

}  // namespace flatland::harness::detail
