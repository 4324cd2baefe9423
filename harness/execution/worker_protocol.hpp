#pragma once

// What a supervisor and its worker processes say to each other over the socket between them.
// The supervisor first sends the worker its token, a secret of 16 random bytes, then frames:
// the token, a kind byte, a sequence number, a payload length and the payload. The supervisor
// sends the name of the next test to run; the worker says once that it is ready, then answers
// each test with its result, or, when the test ends the process, with what its crash handler
// knew, each under the number of the request it answers.
//
// Test code runs in the worker and can write to the socket too. The token, which lives only in
// the memory of the two processes, tells the harness's frames from anything else: bytes without
// it are refused as they arrive, before their length is believed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "execution/crash_handler.hpp"
#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// The worker's end of its socket, where the supervisor puts it.
inline constexpr int worker_socket_descriptor = 3;

using WorkerToken = std::array<char, 16>;
// A new token from the system's random source; none when it has none to give (errno says why).
std::optional<WorkerToken> new_worker_token();

enum class FrameKind : char { RunTest = 'T', Ready = 'W', Result = 'R', Crash = 'C' };

// The longest payload a frame of `kind` may have. A result or a crash report holds what the
// test wrote to its capture, which can be large: 1 GiB. A request holds a test's name: 1 MiB.
std::uint64_t payload_bound(FrameKind kind);

// "request", "ready", "result", "crash report".
std::string_view frame_kind_name(FrameKind kind);

struct Frame {
    FrameKind kind = FrameKind::RunTest;
    std::uint64_t sequence = 0;  // of the request a result or crash report answers
    std::string payload;
};

// A whole frame, ready to write.
std::string encode_frame(const WorkerToken& token, FrameKind kind, std::uint64_t sequence,
                         std::string_view payload);

// Gathers bytes as they arrive and hands out the frames they complete. Bytes that are not a
// frame under its token (no token, an unknown kind, a length over the bound) corrupt the
// stream: it says what was wrong and hands out nothing more, since nothing after them can be
// told apart.
class FrameReader {
  public:
    explicit FrameReader(const WorkerToken& token) : token_(token) {}
    void append(std::string_view bytes) { pending_.append(bytes); }
    // The next whole frame; none until one has arrived whole, or once the stream is corrupted.
    std::optional<Frame> next();
    // What was wrong ("bytes without the worker's token"); empty while nothing was.
    const std::string& corruption() const noexcept { return corruption_; }
    // Bytes of a frame that has not arrived whole.
    bool has_partial_frame() const noexcept { return !pending_.empty(); }

  private:
    void corrupted(std::string what);

    WorkerToken token_;
    std::string pending_;
    std::string corruption_;
};

// What is wrong with a whole frame from a worker where it came; empty when nothing is.
// `running`: the sequence number of the request the worker runs, if any; `ready`: whether it
// has said it was ready. A result answers the request running; a crash report too, or the one
// answered just before, when a thread that test left behind crashes before the next begins.
std::string misplaced_frame(const Frame& frame, std::optional<std::uint64_t> running, bool ready);

// Which test to run, and whether the one-time backtrace note is still to come in the run.
struct TestRequest {
    std::string name;
    bool note_pending = true;
};
std::string encode_request(const TestRequest& request);
std::optional<TestRequest> decode_request(std::string_view payload);

// A test's result, without its descriptor, which the supervisor has, and without benchmark
// figures (benchmarks run in-process); and whether the note is still to come after it.
struct TestAnswer {
    FinishedTest result;
    bool note_pending = true;
};
std::string encode_answer(const FinishedTest& result, bool note_pending);
// The answer for `test`; none when the payload is not one that encode_answer wrote.
std::optional<TestAnswer> decode_answer(const TestDescriptor& test, std::string_view payload);

// What a worker's crash handler knew: the cause ("SIGSEGV (...)", "called exit with status 3"),
// the test's output and the report's lines, whose backtrace the supervisor names.
struct CrashRecord {
    std::string cause;
    std::string output;
    std::string report;
};

// Writes a crash frame to `descriptor` with write(2) alone: async-signal-safe.
void write_crash_frame(int descriptor, const WorkerToken& token, std::uint64_t sequence,
                       const CrashFacts& facts) noexcept;
std::optional<CrashRecord> decode_crash(std::string_view payload);

}  // namespace flatland::harness::detail
