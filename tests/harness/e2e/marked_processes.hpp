#pragma once

// Finds the processes that a run leaves behind: the run gets a variable of its own, which every
// process it starts inherits (workers, and whatever tests fork or execute), and /proc shows
// which processes still hold it.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace flatland::e2e {

// A variable no other run holds: `name=value`.
struct ProcessMarker {
    std::string name = "FLATLAND_E2E_RUN";
    std::string value = std::to_string(::getpid()) + "-" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());

    std::string text() const { return name + "=" + value; }
};

// Every process whose environment holds the marker.
inline std::vector<std::string> processes_marked(const ProcessMarker& marker) {
    const std::string wanted = marker.text();
    std::vector<std::string> found;
    DIR* const processes = ::opendir("/proc");
    while (const dirent* entry = processes != nullptr ? ::readdir(processes) : nullptr) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream environment("/proc/" + pid + "/environ", std::ios::binary);
        std::stringstream bytes;
        bytes << environment.rdbuf();
        if (bytes.str().find(wanted) != std::string::npos) {
            found.push_back(pid);
        }
    }
    if (processes != nullptr) {
        ::closedir(processes);
    }
    return found;
}

// The marked processes still alive after a grace for those already killed to finish dying.
inline std::vector<std::string> processes_left(const ProcessMarker& marker) {
    std::vector<std::string> left = processes_marked(marker);
    for (int waited_ms = 0; !left.empty() && waited_ms < 2000; waited_ms += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = processes_marked(marker);
    }
    return left;
}

// Kills what a run left, so that nothing of it outlives the test that looked.
inline void kill_marked(const ProcessMarker& marker) {
    for (const std::string& pid : processes_marked(marker)) {
        ::kill(std::stoi(pid), SIGKILL);
    }
}

}  // namespace flatland::e2e
