/*
 * Checks that text written to the standard C++ streams lands in the buffer of the capture in
 * force. A capture lasts as long as its OutputCapture object, so the tests use scopes to begin and
 * end it and read the buffers afterwards. Captures nest, and each thread has its own.
 */
#include "execution/output_capture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

namespace flatland::harness::detail {
namespace {

TEST(OutputCapture, CollectsBothStreamsInTheOrderWritten) {
    CaptureBuffer buffer;
    {
        const OutputCapture capture(buffer);
        std::cout << "out " << 1 << '\n';
        std::cerr << "err\n";
        std::cout.write("raw\0byte", 8);
        std::clog << "log" << std::endl;
    }
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 6 + 4 + 8 + 4 = 22 bytes.
    EXPECT_EQ(buffer.copy_bytes(), std::string("out 1\nerr\nraw\0bytelog\n", 22));
}

TEST(OutputCapture, RestoresThePreviousCaptureWhenNested) {
    CaptureBuffer outer;
    CaptureBuffer inner;
    {
        const OutputCapture outer_capture(outer);
        std::cout << "a";
        {
            const OutputCapture inner_capture(inner);
            std::cout << "b";
        }
        // Written after the inner capture ended, so it must reach the outer buffer again.
        std::cout << "c";
    }
    EXPECT_EQ(outer.copy_bytes(), "ac");
    EXPECT_EQ(inner.copy_bytes(), "b");
}

TEST(OutputCapture, ThreadsWritingAtOnceEachKeepOnlyTheirOwnBytes) {
    constexpr int lines = 2000;
    std::atomic<int> ready{0};
    const auto writer = [&](CaptureBuffer& buffer, char tag) {
        const OutputCapture capture(buffer);
        // Each thread waits until both captures are in place, so that the writes overlap and a
        // capture shared between threads would mix their bytes.
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        for (int i = 0; i < lines; ++i) {
            (i % 2 == 0 ? std::cout : std::cerr) << tag << i << '\n';
        }
    };
    CaptureBuffer first;
    CaptureBuffer second;
    std::thread a(writer, std::ref(first), 'a');
    std::thread b(writer, std::ref(second), 'b');
    a.join();
    b.join();

    std::string expected_first;
    std::string expected_second;
    for (int i = 0; i < lines; ++i) {
        expected_first += 'a' + std::to_string(i) + '\n';
        expected_second += 'b' + std::to_string(i) + '\n';
    }
    EXPECT_EQ(first.copy_bytes(), expected_first);
    EXPECT_EQ(second.copy_bytes(), expected_second);
}

}  // namespace
}  // namespace flatland::harness::detail
