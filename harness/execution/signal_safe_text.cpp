/*
 * Appends text and numbers to a fixed buffer, then hands the filled part to write_all. Both number
 * formatters end in append, the one place that enforces the capacity.
 */
#include "execution/signal_safe_text.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "descriptor_write.hpp"

namespace flatland::harness::detail {

void SignalSafeText::append(std::string_view text) noexcept {
    // size_ never exceeds the capacity, so this cannot wrap: with 4090 bytes used, a 10-byte text
    // leaves its first 6.
    const std::size_t room = buffer_.size() - size_;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, buffer_.data() + size_);
    size_ += count;
}

// std::to_chars neither allocates nor uses the locale: safe in a signal handler.
void SignalSafeText::append_decimal(std::uint64_t value) noexcept {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
    char digits[20];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    append({digits, static_cast<std::size_t>(end - digits)});
}

void SignalSafeText::append_hex(std::uintptr_t value) noexcept {
    char digits[2 * sizeof value];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    append("0x");
    append({digits, static_cast<std::size_t>(end - digits)});
}

bool SignalSafeText::write_to(int descriptor) const noexcept {
    return write_all(descriptor, view()) == 0;
}

}  // namespace flatland::harness::detail
