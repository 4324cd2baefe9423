#pragma once

// What a supervisor and its worker processes say to each other over the socket between them:
// frames of a kind byte, a payload length and the payload. The supervisor sends the name of the
// next test to run; the worker says once that it is ready, then answers each test with its
// result, or, when the test ends the process, with what its crash handler knew.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "execution/crash_handler.hpp"
#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// The worker's end of its socket, where the supervisor puts it.
inline constexpr int worker_socket_descriptor = 3;

enum class FrameKind : char { RunTest = 'T', Ready = 'W', Result = 'R', Crash = 'C' };

struct Frame {
    FrameKind kind = FrameKind::RunTest;
    std::string payload;
};

// A whole frame, ready to write.
std::string encode_frame(FrameKind kind, std::string_view payload);

// Gathers bytes as they arrive and hands out the frames they complete.
class FrameReader {
  public:
    void append(std::string_view bytes) { pending_.append(bytes); }
    std::optional<Frame> next();
    // Bytes of a frame that has not arrived whole.
    bool has_partial_frame() const noexcept { return !pending_.empty(); }

  private:
    std::string pending_;
};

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
void write_crash_frame(int descriptor, const CrashFacts& facts) noexcept;
std::optional<CrashRecord> decode_crash(std::string_view payload);

}  // namespace flatland::harness::detail
