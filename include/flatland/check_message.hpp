#pragma once

// The text that a check's message and a context are made of: strings and characters as they
// are, every other value in its text form.

#include <string>
#include <string_view>
#include <type_traits>

#include <flatland/text_form.hpp>

namespace flatland::core::detail {

template <class T>
void append_message_part(std::string& out, const T& part) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += std::string_view(part);
    } else if constexpr (std::is_same_v<T, char>) {
        out += part;
    } else {
        append_text_form(out, part);
    }
}

template <class... Parts>
void append_message_parts(std::string& out, const Parts&... parts) {
    (append_message_part(out, parts), ...);
}

// What `<<` after a check adds to its message. Only built when the check fails.
class Message {
  public:
    template <class T>
    Message& operator<<(const T& part) {
        append_message_part(text_, part);
        return *this;
    }

    const std::string& text() const noexcept { return text_; }

  private:
    std::string text_;
};

// What a failed check's `<<` starts from: empty, so that a check without a message builds
// nothing and has nothing to destroy.
struct MessageStart {};

template <class T>
Message operator<<(MessageStart, const T& part) {
    Message message;
    message << part;
    return message;
}

}  // namespace flatland::core::detail
