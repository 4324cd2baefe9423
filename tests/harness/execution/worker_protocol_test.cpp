// The frames between a supervisor and its workers: whatever a worker writes, in whatever pieces
// the socket delivers it, reads back as the same request, answer or crash; what a worker never
// writes is refused rather than misread.

#include "execution/worker_protocol.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace flatland::harness::detail {
namespace {

void a_test() {}

const TestDescriptor descriptor{.name = "suite::a_test", .function = &a_test};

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
    const std::string frame = encode_frame(FrameKind::Result, encode_answer(sent, false));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, frame.size()}) {
        FrameReader reader;
        std::optional<Frame> received;
        for (std::size_t at = 0; at < frame.size(); at += piece) {
            EXPECT_FALSE(received) << "a frame before all of it arrived";
            reader.append(std::string_view(frame).substr(at, piece));
            received = reader.next();
        }
        ASSERT_TRUE(received) << piece;
        EXPECT_FALSE(reader.has_partial_frame());
        ASSERT_EQ(received->kind, FrameKind::Result);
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
    FrameReader reader;
    reader.append(encode_frame(FrameKind::Ready, {}) +
                  encode_frame(FrameKind::RunTest, encode_request({"suite::a_test", false})));
    const auto ready = reader.next();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->kind, FrameKind::Ready);
    const auto run = reader.next();
    ASSERT_TRUE(run);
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
    write_crash_frame(ends[1], facts);
    ::close(ends[1]);
    std::string bytes;
    char buffer[256];
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    FrameReader reader;
    reader.append(bytes);
    const auto frame = reader.next();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->kind, FrameKind::Crash);
    const auto crash = decode_crash(frame->payload);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->cause, facts.cause);
    EXPECT_EQ(crash->output, facts.test_output);
    EXPECT_EQ(crash->report, facts.report);
}

}  // namespace
}  // namespace flatland::harness::detail
