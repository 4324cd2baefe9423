// Ending every process below another, wherever they moved: a process in a session of its own,
// one in a group of its own with a child, and a daemon orphaned on purpose all die with the tree
// of a child subreaper; and a process that adopts orphans for a while ends and reaps those it
// adopted, leaving its own children alone.

#include "execution/process_tree.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "execution/orphan_adoption.hpp"

namespace flatland::harness::detail {
namespace {

[[noreturn]] void pause_for_ever() {
    for (;;) {
        ::pause();
    }
}

void tell(int descriptor, pid_t pid) {
    if (::write(descriptor, &pid, sizeof pid) != sizeof pid) {
        ::_exit(1);
    }
}

std::vector<pid_t> read_pids(int descriptor, std::size_t count) {
    std::vector<pid_t> pids(count);
    for (pid_t& pid : pids) {
        if (::read(descriptor, &pid, sizeof pid) != sizeof pid) {
            ADD_FAILURE() << "a process did not tell its pid";
        }
    }
    return pids;
}

pid_t fork_pausing() {
    const pid_t child = ::fork();
    if (child == 0) {
        pause_for_ever();
    }
    return child;
}

// Gone altogether: neither running nor a zombie that nobody reaped.
bool is_gone(pid_t process) {
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

// A child in a session of its own, so that neither group nor session ties it to the caller,
// and a daemon it starts by a double fork, orphaned at once; each tells its pid on `pids`, the
// daemon once it is orphaned.
void start_session_and_daemon(int pids) {
    if (::fork() == 0) {
        ::setsid();
        tell(pids, ::getpid());
        if (::fork() == 0) {
            // Read before the fork: the middle process may have ended before its child runs.
            const pid_t middle = ::getpid();
            if (::fork() == 0) {
                while (::getppid() == middle) {
                    ::usleep(100);
                }
                tell(pids, ::getpid());
                pause_for_ever();
            }
            ::_exit(0);
        }
        pause_for_ever();
    }
}

TEST(ProcessTree, KillingDescendantsReachesEveryProcessWhereverItMoved) {
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t root = ::fork();
    ASSERT_GE(root, 0);
    if (root == 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        start_session_and_daemon(pids[1]);
        // A group of its own, and a child in it.
        if (::fork() == 0) {
            ::setpgid(0, 0);
            tell(pids[1], ::getpid());
            if (::fork() == 0) {
                tell(pids[1], ::getpid());
                pause_for_ever();
            }
            pause_for_ever();
        }
        pause_for_ever();
    }
    ::close(pids[1]);
    const std::vector<pid_t> below = read_pids(pids[0], 4);
    ::close(pids[0]);
    // The session's leader, the group's, and the daemon, which the root adopted; the group's
    // child is the group leader's.
    const std::vector<pid_t> children = children_of(root);
    EXPECT_EQ(std::count_if(below.begin(), below.end(),
                            [&](pid_t process) {
                                return std::find(children.begin(), children.end(), process) !=
                                       children.end();
                            }),
              3);
    for (const pid_t process : below) {
        EXPECT_FALSE(has_ended(process)) << process;
    }

    ::kill(root, SIGSTOP);
    kill_descendants(root);
    for (const pid_t process : below) {
        EXPECT_TRUE(has_ended(process)) << process;
    }
    EXPECT_FALSE(has_ended(root));
    ::kill(root, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(root, &status, 0), root);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(children_of(root).empty());
}

TEST(ProcessTree, AdoptedOrphansAreEndedAndReapedAndOwnChildrenKept) {
    int subreaper = -1;
    ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &subreaper), 0);
    ASSERT_EQ(subreaper, 0);
    const pid_t had_before = fork_pausing();
    std::vector<pid_t> adopted_first;
    pid_t worker = -1;
    {
        OrphanAdoption adoption;
        ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &subreaper), 0);
        EXPECT_EQ(subreaper, 1);
        worker = fork_pausing();

        // Orphaned when their parent ends, a session and a daemon come to this process.
        const auto orphan_some = [] {
            int pids[2];
            EXPECT_EQ(::pipe(pids), 0);
            const pid_t parent = ::fork();
            if (parent == 0) {
                start_session_and_daemon(pids[1]);
                ::_exit(0);
            }
            ::close(pids[1]);
            std::vector<pid_t> orphans = read_pids(pids[0], 2);
            ::close(pids[0]);
            EXPECT_EQ(::waitpid(parent, nullptr, 0), parent);
            return orphans;
        };
        adopted_first = orphan_some();
        std::vector<pid_t> children = children_of(::getpid());
        for (const pid_t orphan : adopted_first) {
            EXPECT_NE(std::find(children.begin(), children.end(), orphan), children.end());
        }

        adoption.end_adopted(std::vector<pid_t>{worker});
        for (const pid_t orphan : adopted_first) {
            EXPECT_TRUE(is_gone(orphan)) << orphan;
        }
        EXPECT_FALSE(has_ended(worker));
        EXPECT_FALSE(has_ended(had_before));

        // What is adopted later ends with the adoption.
        adopted_first = orphan_some();
        ::kill(worker, SIGKILL);
        EXPECT_EQ(::waitpid(worker, nullptr, 0), worker);
    }
    for (const pid_t orphan : adopted_first) {
        EXPECT_TRUE(is_gone(orphan)) << orphan;
    }
    EXPECT_FALSE(has_ended(had_before));
    ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &subreaper), 0);
    EXPECT_EQ(subreaper, 0);
    ::kill(had_before, SIGKILL);
    EXPECT_EQ(::waitpid(had_before, nullptr, 0), had_before);
}

}  // namespace
}  // namespace flatland::harness::detail
