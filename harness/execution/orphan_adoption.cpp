#include "execution/orphan_adoption.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "execution/process_tree.hpp"

namespace flatland::harness::detail {

OrphanAdoption::OrphanAdoption() : children_before_(children_of(::getpid())) {
    ::prctl(PR_GET_CHILD_SUBREAPER, &subreaper_before_);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

OrphanAdoption::~OrphanAdoption() {
    end_adopted({});
    ::prctl(PR_SET_CHILD_SUBREAPER, subreaper_before_);
}

void OrphanAdoption::end_adopted(std::span<const pid_t> workers) {
    const auto is_own = [&](pid_t child) {
        return std::find(children_before_.begin(), children_before_.end(), child) !=
                   children_before_.end() ||
               std::find(workers.begin(), workers.end(), child) != workers.end();
    };
    // Killing an adopted process orphans what it started, which comes here in turn: until none
    // is left.
    for (;;) {
        std::vector<pid_t> adopted = children_of(::getpid());
        std::erase_if(adopted, is_own);
        if (adopted.empty()) {
            return;
        }
        for (const pid_t process : adopted) {
            if (!has_ended(process)) {
                // Stopped, it starts nothing more while what is below it dies.
                ::kill(process, SIGSTOP);
                kill_descendants(process);
                ::kill(process, SIGKILL);
            }
            while (::waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

}  // namespace flatland::harness::detail
