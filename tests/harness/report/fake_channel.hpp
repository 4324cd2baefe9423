#pragma once

// A console channel that keeps what a report writes, with colour calls as visible markers
// ("<fg 2>ok<reset>"), and can fail on a chosen write.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_channel.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail::testing {

class FakeChannel final : public ConsoleChannel {
  public:
    std::string text;
    std::size_t writes = 0;
    std::size_t flushes = 0;
    // Writes since the last flush.
    std::size_t unflushed_writes = 0;
    // The write with this number (from 1) throws instead of writing.
    std::optional<std::size_t> failing_write;

    void write(std::string_view piece) override {
        ++writes;
        if (failing_write && writes == *failing_write) {
            throw IoError("Broken pipe (os error 32, EPIPE)");
        }
        text += piece;
        ++unflushed_writes;
    }
    void flush() override {
        ++flushes;
        unflushed_writes = 0;
    }
    void set_foreground(TermColor color) override {
        text += "<fg " + std::to_string(static_cast<int>(color)) + ">";
    }
    void reset() override { text += "<reset>"; }
};

}  // namespace flatland::harness::detail::testing
