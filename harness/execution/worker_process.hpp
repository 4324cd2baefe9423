#pragma once

// The supervisor's handle on one worker: this program started again (/proc/self/exe, never a
// fork of a threaded process) with the run's command line, in a process group of its own, and a
// socket between the two, over which the worker first gets its token (worker_protocol.hpp).
// Ending a worker ends every process below it, whatever group or session they moved to: the
// worker is a child subreaper, so what its tests orphan stays below it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "execution/worker_protocol.hpp"

namespace flatland::harness::detail {

class WorkerProcess {
  public:
    // None when the process could not be started (errno says why).
    static std::optional<WorkerProcess> start(const std::vector<std::string>& arguments);

    WorkerProcess(WorkerProcess&& other) noexcept;
    WorkerProcess& operator=(WorkerProcess&&) = delete;
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;
    // A worker still running is killed with every process below it.
    ~WorkerProcess();

    pid_t pid() const noexcept { return pid_; }

    // Asks the worker to run a test; returns the request's sequence number, which its answer
    // carries. A worker that has gone is found by the wait on its descriptors.
    std::uint64_t send_test(const TestRequest& request);

    // Descriptors to wait on: the socket is readable when frames arrive or the worker has gone;
    // the process descriptor (-1 where the system has none) when the worker has ended, even
    // while a process it started holds the socket open.
    int socket() const noexcept { return socket_; }
    int process_descriptor() const noexcept { return process_descriptor_; }

    // Reads what has arrived into frames(), up to 1 MiB at a time, without blocking. Returns
    // false once the worker's end is closed, or once `ended` (its process descriptor was
    // readable) and every frame it wrote has been read.
    bool read_available(bool ended);
    FrameReader& frames() noexcept { return frames_; }

    // Waits for the worker to end and returns its wait status, then kills what is left of its
    // group. Call once the worker has gone or has been told to (see finish).
    int reap();

    // Closes the worker's socket, which ends its loop, and reaps it.
    int finish();

  private:
    WorkerProcess(pid_t pid, int socket, int process_descriptor, const WorkerToken& token) noexcept
        : pid_(pid),
          socket_(socket),
          process_descriptor_(process_descriptor),
          token_(token),
          frames_(token) {}
    // SIGKILL to every process below the worker, then to the worker.
    void kill();
    void close_descriptors() noexcept;

    pid_t pid_ = -1;  // -1 once reaped
    int socket_ = -1;
    int process_descriptor_ = -1;
    WorkerToken token_;
    FrameReader frames_;
    std::uint64_t last_sequence_ = 0;
};

}  // namespace flatland::harness::detail
