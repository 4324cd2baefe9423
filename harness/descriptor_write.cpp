/*
 * Pushes text through write(2) in a loop that copes with short writes, and puts a fixed buffer in
 * front of it. Appended pieces gather until the next one would not fit. The first error sticks:
 * later text is dropped, and each flush() returns that error again.
 */
#include "descriptor_write.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace flatland::harness::detail {

int write_all(int descriptor, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void DescriptorSink::append(std::string_view text) noexcept {
    if (size_ + text.size() > buffer_.size()) {
        flush();
        // Text larger than the whole buffer goes straight out, after the flush above so that the
        // order is kept.
        if (text.size() > buffer_.size()) {
            if (error_ == 0) {
                error_ = write_all(descriptor_, text);
            }
            return;
        }
    }
    std::copy(text.begin(), text.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += text.size();
}

int DescriptorSink::flush() noexcept {
    if (size_ > 0 && error_ == 0) {
        error_ = write_all(descriptor_, std::string_view(buffer_.data(), size_));
    }
    size_ = 0;
    return error_;
}

}  // namespace flatland::harness::detail
