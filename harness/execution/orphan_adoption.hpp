#pragma once

// For the length of an isolated run, this process is a child subreaper: what a worker's tests
// started, orphaned when the worker ends (by a crash, an exit, a kill), comes to this process
// instead of to init, where it can still be found, killed and reaped. The harness is a library
// inside its user's program: children that the program had before are never touched, and the
// previous setting comes back after.

#include <sys/types.h>

#include <span>
#include <vector>

namespace flatland::harness::detail {

class OrphanAdoption {
  public:
    OrphanAdoption();
    // Ends what was adopted, then restores the setting the process had.
    ~OrphanAdoption();
    OrphanAdoption(const OrphanAdoption&) = delete;
    OrphanAdoption& operator=(const OrphanAdoption&) = delete;

    // Kills every process adopted so far, with every process below it, and reaps it. `workers`
    // are children the run started itself, left alone.
    void end_adopted(std::span<const pid_t> workers);

  private:
    std::vector<pid_t> children_before_;
    int subreaper_before_ = 0;
};

}  // namespace flatland::harness::detail
