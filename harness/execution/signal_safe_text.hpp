#pragma once

// Text built and written inside a signal handler: a fixed buffer on the handler's stack, no
// allocation, and write(2) only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace flatland::harness::detail {

class SignalSafeText {
  public:
    // What does not fit is dropped.
    void append(std::string_view text) noexcept;
    void append_decimal(std::uint64_t value) noexcept;
    // "0x" and lower-case digits without leading zeros.
    void append_hex(std::uintptr_t value) noexcept;

    std::string_view view() const noexcept { return {buffer_.data(), size_}; }
    void clear() noexcept { size_ = 0; }

    // Writes everything to `descriptor`, going on after interruptions and partial writes;
    // returns whether all of it was written.
    bool write_to(int descriptor) const noexcept;

  private:
    std::array<char, 4096> buffer_{};
    std::size_t size_ = 0;
};

}  // namespace flatland::harness::detail
