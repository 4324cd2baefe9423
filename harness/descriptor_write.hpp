#pragma once

// Writing all of a text to a file descriptor, as the log file, replaced files and the crash
// handler need it. Async-signal-safe: only write(2).

#include <array>
#include <cstddef>
#include <string_view>

namespace flatland::harness::detail {

// write(2) until all of `text` is written, going on after interruptions; returns 0, or the
// errno of the write that failed.
int write_all(int descriptor, std::string_view text) noexcept;

// A sink for text rendered piece by piece (see the JUnit renderers), gathered in a fixed buffer
// and written out when it fills: no allocation, so a signal handler can use it.
class DescriptorSink {
  public:
    explicit DescriptorSink(int descriptor) noexcept : descriptor_(descriptor) {}
    DescriptorSink(const DescriptorSink&) = delete;
    DescriptorSink& operator=(const DescriptorSink&) = delete;

    void append(std::string_view text) noexcept;
    // Writes what is gathered; returns 0 or the first write error of this sink.
    int flush() noexcept;

  private:
    int descriptor_;
    int error_ = 0;
    std::array<char, 4096> buffer_{};
    std::size_t size_ = 0;
};

}  // namespace flatland::harness::detail
