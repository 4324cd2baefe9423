#include "execution/process_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace flatland::harness::detail {
namespace {

// A /proc file whole; none when it cannot be opened (its process has gone).
std::optional<std::string> read_proc_file(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(descriptor);
    return text;
}

// The pids in a children file: numbers, each followed by a space.
void append_pids(std::string_view text, std::vector<pid_t>& pids) {
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at != end) {
        pid_t pid = 0;
        const auto [next, error] = std::from_chars(at, end, pid);
        if (error == std::errc{}) {
            pids.push_back(pid);
            at = next;
        } else {
            ++at;
        }
    }
}

// Every process below `root` that has not ended. A process that has ended has no children:
// they went to the nearest subreaper when it died.
std::vector<pid_t> live_descendants(pid_t root) {
    std::vector<pid_t> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const pid_t child : children_of(parent)) {
            if (!has_ended(child)) {
                found.push_back(child);
                parents.push_back(child);
            }
        }
    }
    return found;
}

// A process that does not die within this (one in uninterruptible sleep on a hung file system,
// say) is left to its fate rather than hang whoever ends the tree.
constexpr std::chrono::seconds kill_patience{10};
constexpr std::chrono::milliseconds pause_between_passes{1};

}  // namespace

std::vector<pid_t> children_of(pid_t process) {
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    DIR* const directory = ::opendir(tasks.c_str());
    if (directory == nullptr) {
        return children;
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        if (const auto text = read_proc_file(tasks + "/" + entry->d_name + "/children")) {
            append_pids(*text, children);
        }
    }
    ::closedir(directory);
    return children;
}

bool has_ended(pid_t process) {
    const auto stat = read_proc_file("/proc/" + std::to_string(process) + "/stat");
    // "pid (name) S ...": the name may hold anything, the state follows its last parenthesis.
    const std::size_t name_end = stat ? stat->rfind(')') : std::string::npos;
    if (name_end == std::string::npos || name_end + 2 >= stat->size()) {
        return true;
    }
    const char state = (*stat)[name_end + 2];
    return state == 'Z' || state == 'X';
}

void kill_descendants(pid_t root) {
    // Each pass kills what it finds; what a dying process forked or left orphaned shows in the
    // next. A killed process takes a moment to end, so later passes pause first.
    const auto give_up_at = std::chrono::steady_clock::now() + kill_patience;
    for (bool first = true;; first = false) {
        if (!first) {
            std::this_thread::sleep_for(pause_between_passes);
        }
        const std::vector<pid_t> live = live_descendants(root);
        if (live.empty() || std::chrono::steady_clock::now() > give_up_at) {
            return;
        }
        for (const pid_t process : live) {
            ::kill(process, SIGKILL);
        }
    }
}

}  // namespace flatland::harness::detail
