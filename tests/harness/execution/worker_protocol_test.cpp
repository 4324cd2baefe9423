// The frames between a supervisor and its workers: whatever a worker writes, in whatever pieces
// the socket delivers it, reads back as the same request, answer or crash under the same
// sequence number; what a worker never writes is refused rather than misread, and bytes
// without the worker's token are refused as soon as they arrive, before their length is
// believed.

#include "execution/worker_protocol.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace flatland::harness::detail {
namespace {

void a_test() {}

const TestDescriptor descriptor{.name = "suite::a_test", .function = &a_test};

// Not a worker's random token, which these tests need not be.
const WorkerToken token{'t', 'o', 'k', 'e', 'n', '-', 'o', 'f',
                        '-', 't', 'h', 'e', '-', 'r', 'u', 'n'};

FinishedTest full_result() {
    static const char file[] = "tests/a_test.cpp";
    return FinishedTest{.descriptor = descriptor,
                        .outcome = TestOutcome{TestOutcome::FailedWithMessage, "note", {}},
                        .duration = std::chrono::nanoseconds(1234),
                        .output = std::string("out\0put\n", 8),
                        .elapsed = std::chrono::nanoseconds(5678),
                        .failure_text = "assertion failed",
                        .failure_location = core::Location{file, 12, 5}};
}

TEST(WorkerProtocol, AnswersReadBackWhateverPiecesTheyArriveIn) {
    const FinishedTest sent = full_result();
    const std::string frame = encode_frame(token, FrameKind::Result, 7, encode_answer(sent, false));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, frame.size()}) {
        FrameReader reader(token);
        std::optional<Frame> received;
        for (std::size_t at = 0; at < frame.size(); at += piece) {
            EXPECT_FALSE(received) << "a frame before all of it arrived";
            reader.append(std::string_view(frame).substr(at, piece));
            received = reader.next();
        }
        ASSERT_TRUE(received) << piece;
        EXPECT_FALSE(reader.has_partial_frame());
        EXPECT_EQ(reader.corruption(), "");
        ASSERT_EQ(received->kind, FrameKind::Result);
        EXPECT_EQ(received->sequence, 7u);
        const auto answer = decode_answer(descriptor, received->payload);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->note_pending);
        const FinishedTest& got = answer->result;
        EXPECT_EQ(got.descriptor.name, sent.descriptor.name);
        EXPECT_EQ(got.outcome.kind, sent.outcome.kind);
        EXPECT_EQ(got.outcome.message, sent.outcome.message);
        EXPECT_EQ(got.duration, sent.duration);
        EXPECT_EQ(got.output, sent.output);
        EXPECT_EQ(got.elapsed, sent.elapsed);
        EXPECT_EQ(got.failure_text, sent.failure_text);
        ASSERT_TRUE(got.failure_location);
        EXPECT_STREQ(got.failure_location->file, "tests/a_test.cpp");
        EXPECT_EQ(got.failure_location->line, 12u);
        EXPECT_EQ(got.failure_location->column, 5u);
    }
}

TEST(WorkerProtocol, AbsentPartsStayAbsent) {
    const FinishedTest passed{.descriptor = descriptor, .outcome = {}};
    const auto answer = decode_answer(descriptor, encode_answer(passed, true));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->note_pending);
    EXPECT_EQ(answer->result.outcome.kind, TestOutcome::Ok);
    EXPECT_FALSE(answer->result.duration);
    EXPECT_FALSE(answer->result.failure_text);
    EXPECT_FALSE(answer->result.failure_location);
}

TEST(WorkerProtocol, FramesFollowEachOtherAndRequestsReadBack) {
    FrameReader reader(token);
    reader.append(
        encode_frame(token, FrameKind::Ready, 0, {}) +
        encode_frame(token, FrameKind::RunTest, 2, encode_request({"suite::a_test", false})));
    const auto ready = reader.next();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->kind, FrameKind::Ready);
    const auto run = reader.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->sequence, 2u);
    const auto request = decode_request(run->payload);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->name, "suite::a_test");
    EXPECT_FALSE(request->note_pending);
    EXPECT_FALSE(reader.next());
}

TEST(WorkerProtocol, RefusesWhatNoWorkerWrites) {
    const std::string whole = encode_answer(full_result(), true);
    for (const std::string& payload :
         {std::string(), whole.substr(0, whole.size() - 1), whole + "x"}) {
        EXPECT_FALSE(decode_answer(descriptor, payload)) << payload.size();
    }
    std::string unknown_kind = whole;
    unknown_kind[8] = 99;  // the outcome's kind, after the note flag
    EXPECT_FALSE(decode_answer(descriptor, unknown_kind));
    EXPECT_FALSE(decode_crash("short"));
}

TEST(WorkerProtocol, CrashFramesCarryCauseOutputAndReport) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const CrashFacts facts{.signal = 11,
                           .cause = "SIGSEGV (invalid memory access)",
                           .test_name = "suite::a_test",
                           .test_output = "going down\n",
                           .report = "thread 'main' received SIGSEGV\n"};
    write_crash_frame(ends[1], token, 5, facts);
    ::close(ends[1]);
    std::string bytes;
    char buffer[256];
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    FrameReader reader(token);
    reader.append(bytes);
    const auto frame = reader.next();
    ASSERT_TRUE(frame) << reader.corruption();
    ASSERT_EQ(frame->kind, FrameKind::Crash);
    EXPECT_EQ(frame->sequence, 5u);
    const auto crash = decode_crash(frame->payload);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->cause, facts.cause);
    EXPECT_EQ(crash->output, facts.test_output);
    EXPECT_EQ(crash->report, facts.report);
}

// A test can write to the worker's socket. Whatever it writes lacks the token, which lives only
// in the memory of the two processes: refused on its first byte, even where it would be read
// as a length that never arrives, and nothing after it is read.
TEST(WorkerProtocol, BytesWithoutTheTokenAreRefusedAsTheyArrive) {
    WorkerToken other = token;
    other.back() ^= 1;
    const std::string passed =
        encode_answer(FinishedTest{.descriptor = descriptor, .outcome = {}}, true);
    struct Case {
        std::string what;
        std::string bytes;
    };
    for (const Case& junk : std::vector<Case>{
             {"one byte of junk", "x"},
             {"70 KB of junk", std::string(70 * 1024, 'x')},
             {"a frame under a guessed token",
              encode_frame(WorkerToken{}, FrameKind::Result, 1, passed)},
             {"a frame under a token one bit off",
              encode_frame(other, FrameKind::Result, 1, passed)},
             {"a frame cut short of its token, then junk",
              std::string(token.begin(), token.begin() + 8) + "junk"},
         }) {
        FrameReader reader(token);
        reader.append(junk.bytes);
        EXPECT_FALSE(reader.next()) << junk.what;
        EXPECT_EQ(reader.corruption(), "bytes without the worker's token") << junk.what;
        // What comes after cannot be told from junk: nothing more is read.
        reader.append(encode_frame(token, FrameKind::Result, 1, passed));
        EXPECT_FALSE(reader.next()) << junk.what;
    }
    // Junk after a whole frame: the frame is read, the junk refused.
    FrameReader reader(token);
    reader.append(encode_frame(token, FrameKind::Ready, 0, {}) + "x");
    EXPECT_TRUE(reader.next());
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.corruption(), "bytes without the worker's token");
}

// Under the token, each kind has a bound, told from the header alone: a frame at its bound waits
// for its payload, one byte over is refused before a byte of it arrives.
TEST(WorkerProtocol, LengthsOverTheirKindsBoundAreRefusedFromTheHeader) {
    struct Case {
        FrameKind kind;
        std::uint64_t bound;
        std::string over;
    };
    for (const Case& kind : std::vector<Case>{
             {FrameKind::Result, 1u << 30,
              "a result frame of 1073741825 bytes, over the bound of 1073741824"},
             {FrameKind::Crash, 1u << 30,
              "a crash report frame of 1073741825 bytes, over the bound of 1073741824"},
             {FrameKind::RunTest, 1u << 20,
              "a request frame of 1048577 bytes, over the bound of 1048576"},
             {FrameKind::Ready, 0, "a ready frame of 1 bytes, over the bound of 0"},
         }) {
        EXPECT_EQ(payload_bound(kind.kind), kind.bound);
        for (const std::uint64_t size : {kind.bound, kind.bound + 1}) {
            // The length is the header's last eight bytes.
            std::string header = encode_frame(token, kind.kind, 1, {});
            std::memcpy(header.data() + header.size() - sizeof size, &size, sizeof size);
            FrameReader reader(token);
            reader.append(header);
            const auto frame = reader.next();
            if (size == kind.bound && size > 0) {
                EXPECT_FALSE(frame) << kind.over;
                EXPECT_EQ(reader.corruption(), "") << kind.over;
                EXPECT_TRUE(reader.has_partial_frame()) << kind.over;
            } else if (size == kind.bound) {
                EXPECT_TRUE(frame) << kind.over;
            } else {
                EXPECT_FALSE(frame) << kind.over;
                EXPECT_EQ(reader.corruption(), kind.over);
            }
        }
    }
}

TEST(WorkerProtocol, UnknownKindsAreRefused) {
    std::string frame = encode_frame(token, FrameKind::Result, 1, "payload");
    frame[token.size()] = 'Z';
    FrameReader reader(token);
    reader.append(frame);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.corruption(), "a frame of unknown kind 0x5a");
}

// The token is a secret: random, and a new one for each worker.
TEST(WorkerProtocol, TokensAreRandom) {
    const auto first = new_worker_token();
    const auto second = new_worker_token();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_NE(*first, WorkerToken{});
}

// A frame under the token belongs to one request: a result to the one running, a crash report
// to it or, from a thread the test before left behind, to the one before it.
TEST(WorkerProtocol, FramesBelongToTheRequestRunning) {
    struct Case {
        FrameKind kind;
        std::uint64_t sequence;
        std::optional<std::uint64_t> running;
        bool ready;
        std::string wrong;
    };
    for (const Case& placed : std::vector<Case>{
             {FrameKind::Result, 4, 4, true, ""},
             {FrameKind::Result, 3, 4, true, "the result of request 3 while request 4 was running"},
             {FrameKind::Result, 5, 4, true, "the result of request 5 while request 4 was running"},
             {FrameKind::Result, 1, std::nullopt, true,
              "the result of request 1 while none was running"},
             {FrameKind::Crash, 4, 4, true, ""},
             {FrameKind::Crash, 3, 4, true, ""},
             {FrameKind::Crash, 2, 4, true,
              "the crash report of request 2 while request 4 was running"},
             {FrameKind::Crash, 5, 4, true,
              "the crash report of request 5 while request 4 was running"},
             {FrameKind::Crash, 7, std::nullopt, true, ""},
             {FrameKind::Ready, 0, 1, false, ""},
             {FrameKind::Ready, 0, 1, true, "a second ready frame"},
             {FrameKind::RunTest, 1, 1, true, "a request from the worker"},
         }) {
        EXPECT_EQ(
            misplaced_frame(Frame{placed.kind, placed.sequence, {}}, placed.running, placed.ready),
            placed.wrong)
            << static_cast<char>(placed.kind) << placed.sequence;
    }
}

}  // namespace
}  // namespace flatland::harness::detail
