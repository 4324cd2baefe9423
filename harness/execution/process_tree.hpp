#pragma once

// The processes below a process, and ending them all. A process a test starts can leave its
// process group and session, or be orphaned on purpose (a double fork): what still ties it to
// the test is its ancestry, kept whole by a child subreaper (PR_SET_CHILD_SUBREAPER), which
// orphans below it are re-parented to. Linux tells a process's children in
// /proc/<pid>/task/<tid>/children.

#include <sys/types.h>

#include <vector>

namespace flatland::harness::detail {

// The children of every thread of `process`, those that have ended but are not reaped among
// them; none once it has gone.
std::vector<pid_t> children_of(pid_t process);

// Whether `process` has ended: reaped already, or a zombie waiting to be.
bool has_ended(pid_t process);

// SIGKILL to every live process below `root`, walking its tree again until none is left, so
// that a process forked meanwhile, or orphaned onto `root`, dies too. `root` is left alone:
// stop it first (SIGSTOP) when it could start more. What dies waits for its parent to reap it.
void kill_descendants(pid_t root);

}  // namespace flatland::harness::detail
