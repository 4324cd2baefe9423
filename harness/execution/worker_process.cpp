#include "execution/worker_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "cli/environment_variables.hpp"
#include "descriptor_write.hpp"
#include "execution/child_environment.hpp"
#include "execution/process_tree.hpp"

namespace flatland::harness::detail {
namespace {

// Above the descriptors a process starts with, so that placing it at worker_socket_descriptor
// in the child never overwrites another of the actions' sources.
constexpr int high_descriptor = 10;

constexpr std::size_t read_at_most = std::size_t{1} << 20;

void close_if_open(int& descriptor) noexcept {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

}  // namespace

std::optional<WorkerProcess> WorkerProcess::start(const std::vector<std::string>& arguments) {
    const std::optional<WorkerToken> token = new_worker_token();
    if (!token) {
        return std::nullopt;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::nullopt;
    }
    const int worker_end = ::fcntl(ends[1], F_DUPFD_CLOEXEC, high_descriptor);
    ::close(ends[1]);
    if (worker_end < 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    std::vector<std::string> argument_texts{"/proc/self/exe"};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    // Only the supervisor filters, shards, retries, writes reports and annotations, and touches
    // the runner's files; a worker runs what it is sent as the in-process run would.
    std::vector<std::string> environment =
        child_environment(test_run_variables, std::string(worker_variable) + "=1");

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, worker_end, worker_socket_descriptor);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes,
                      pointers_to(argument_texts).data(), pointers_to(environment).data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(worker_end);
    if (spawned != 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    // The token goes first, into an empty socket's buffer: never on the command line or in
    // the environment, which any test can read. A worker that cannot read it has gone, which
    // the wait that follows finds.
    ::send(ends[0], token->data(), token->size(), MSG_NOSIGNAL);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    const int process_descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return WorkerProcess(pid, ends[0], process_descriptor, *token);
}

WorkerProcess::WorkerProcess(WorkerProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      socket_(std::exchange(other.socket_, -1)),
      process_descriptor_(std::exchange(other.process_descriptor_, -1)),
      token_(other.token_),
      frames_(std::move(other.frames_)),
      last_sequence_(other.last_sequence_) {}

WorkerProcess::~WorkerProcess() {
    if (pid_ > 0) {
        kill();
        reap();
    }
    close_descriptors();
}

std::uint64_t WorkerProcess::send_test(const TestRequest& request) {
    const std::uint64_t sequence = ++last_sequence_;
    const std::string frame =
        encode_frame(token_, FrameKind::RunTest, sequence, encode_request(request));
    std::string_view rest = frame;
    while (!rest.empty()) {
        // MSG_NOSIGNAL: a worker that has died must not take the supervisor with it.
        const ssize_t sent = ::send(socket_, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            rest.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EAGAIN) {
            // A name longer than the socket's buffer: the worker is reading it.
            pollfd ready{socket_, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (sent < 0 && errno != EINTR) {
            break;
        }
    }
    return sequence;
}

bool WorkerProcess::read_available(bool ended) {
    char buffer[16384];
    for (std::size_t read = 0;;) {
        // A test that writes to the socket without pause could keep this loop, and the bytes
        // it holds, growing: the frames are checked at least once a MiB.
        if (read >= read_at_most) {
            return true;
        }
        const ssize_t count = ::read(socket_, buffer, sizeof buffer);
        if (count > 0) {
            frames_.append({buffer, static_cast<std::size_t>(count)});
            read += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            // Still open, unless the worker has ended while a process it started keeps the
            // socket open: that one has nothing more to say either.
            return count < 0 && errno == EAGAIN && !ended;
        }
    }
}

void WorkerProcess::kill() {
    if (pid_ > 0) {
        // Stopped, the worker starts nothing more while what is below it dies; it stays alive,
        // so what they orphan comes to it, where the walk finds it. Its own pid, whatever
        // group it moved to.
        ::kill(pid_, SIGSTOP);
        kill_descendants(pid_);
        ::kill(pid_, SIGKILL);
    }
}

int WorkerProcess::reap() {
    int status = 0;
    if (pid_ > 0) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Whatever is left in its group goes with it. What its tests started elsewhere was
        // orphaned onto the supervisor (see OrphanAdoption).
        ::kill(-pid_, SIGKILL);
        pid_ = -1;
    }
    close_descriptors();
    return status;
}

int WorkerProcess::finish() {
    close_if_open(socket_);
    return reap();
}

void WorkerProcess::close_descriptors() noexcept {
    close_if_open(socket_);
    close_if_open(process_descriptor_);
}

}  // namespace flatland::harness::detail
