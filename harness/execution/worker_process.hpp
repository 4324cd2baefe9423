#pragma once

// The supervisor's handle on one worker: this program started again (/proc/self/exe, never a
// fork of a threaded process) with the run's command line, in a process group of its own so
// that processes its tests start can be killed with it, and a socket between the two.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "execution/worker_protocol.hpp"

namespace flatland::harness::detail {

class WorkerProcess {
  public:
    // None when the process could not be started.
    static std::optional<WorkerProcess> start(const std::vector<std::string>& arguments);

    WorkerProcess(WorkerProcess&& other) noexcept;
    WorkerProcess& operator=(WorkerProcess&&) = delete;
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;
    // A worker still running is killed with its group.
    ~WorkerProcess();

    // Asks the worker to run a test; false when it is gone.
    bool send_test(const TestRequest& request);

    // Descriptors to wait on: the socket is readable when frames arrive or the worker has gone;
    // the process descriptor (-1 where the system has none) when the worker has ended, even
    // while a process it started holds the socket open.
    int socket() const noexcept { return socket_; }
    int process_descriptor() const noexcept { return process_descriptor_; }

    // Reads what has arrived into `frames`, without blocking. Returns false once the worker's
    // end is closed, or once `ended` (its process descriptor was readable) and every frame it
    // wrote has been read.
    bool read_available(FrameReader& frames, bool ended);

    // SIGKILL to the worker and every process in its group.
    void kill_group() noexcept;

    // Waits for the worker to end and returns its wait status, then kills what is left of its
    // group. Call once the worker has gone or has been told to (see finish).
    int reap();

    // Closes the worker's socket, which ends its loop, and reaps it.
    int finish();

  private:
    WorkerProcess(pid_t pid, int socket, int process_descriptor) noexcept
        : pid_(pid), socket_(socket), process_descriptor_(process_descriptor) {}
    void close_descriptors() noexcept;

    pid_t pid_ = -1;  // -1 once reaped
    int socket_ = -1;
    int process_descriptor_ = -1;
};

}  // namespace flatland::harness::detail
