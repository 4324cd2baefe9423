/*
 * Builds text in a buffer and writes it to a descriptor without allocating or locking, as a signal
 * handler needs. The number formatters collect digits backwards in a local array, reverse them and
 * hand them to append, which alone enforces the buffer's limit.
 */
#include "runner/execution/signal_safe_text.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace flatland::harness::detail {

void SignalSafeText::append(std::string_view text) noexcept {
    // Text that does not fit is cut silently: with 3 bytes left, "signal" adds only "sig".
    const std::size_t room = buffer_.size() - size_;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, buffer_.data() + size_);
    size_ += count;
}

void SignalSafeText::append_decimal(std::uint64_t value) noexcept {
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
    char digits[20];
    std::size_t count = 0;
    // Testing after the first digit makes zero come out as "0" rather than as nothing.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::reverse(digits, digits + count);
    append({digits, count});
}

void SignalSafeText::append_hex(std::uintptr_t value) noexcept {
    static constexpr char hex_digits[] = "0123456789abcdef";
    // Each byte takes two hexadecimal digits.
    char digits[2 * sizeof value];
    std::size_t count = 0;
    do {
        digits[count++] = hex_digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::reverse(digits, digits + count);
    append("0x");
    append({digits, count});
}

bool SignalSafeText::write_to(int descriptor) const noexcept {
    return write_all(descriptor, view());
}

bool write_all(int descriptor, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        // A signal that arrives before anything is written is no failure, so the same bytes are
        // tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // A write may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace flatland::harness::detail
