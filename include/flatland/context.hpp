#pragma once

// FLATLAND_CONTEXT(parts...): a line added to every failure report written inside the
// enclosing scope, on this thread:
//
//     for (const Row& row : rows) {
//         FLATLAND_CONTEXT("row ", row.index, " of ", rows.size());
//         FLATLAND_EXPECT_EQ(parse(row.text), row.expected);
//     }
//
// The parts are captured by reference and only turned into text when a report is written, so
// a context costs two pointer stores while its checks pass, and shows the values at the moment
// of the failure. Strings and characters appear as they are, other values in their text form.

#include <string>

#include <flatland/check_message.hpp>

namespace flatland::core::detail {

class ContextFrame {
  public:
    using Writer = void (*)(const ContextFrame& frame, std::string& out);

    const ContextFrame* outer() const noexcept { return outer_; }
    void write(std::string& out) const { write_(*this, out); }

  protected:
    ContextFrame(const ContextFrame* outer, Writer write) noexcept
        : outer_(outer), write_(write) {}

  private:
    const ContextFrame* outer_;
    Writer write_;
};

// The innermost live context of this thread; failure reports walk outward from it.
inline constinit thread_local const ContextFrame* innermost_context = nullptr;

template <class Parts>
class ContextScope : private ContextFrame {
  public:
    explicit ContextScope(Parts parts) noexcept
        : ContextFrame(innermost_context, &write_parts), parts_(parts) {
        innermost_context = this;
    }
    ~ContextScope() { innermost_context = outer(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    static void write_parts(const ContextFrame& frame, std::string& out) {
        static_cast<const ContextScope&>(frame).parts_(out);
    }

    Parts parts_;
};

}  // namespace flatland::core::detail

#define FLATLAND_DETAIL_CONCAT_INNER(a, b) a##b
#define FLATLAND_DETAIL_CONCAT(a, b) FLATLAND_DETAIL_CONCAT_INNER(a, b)

#define FLATLAND_CONTEXT(...)                                                               \
    const ::flatland::core::detail::ContextScope FLATLAND_DETAIL_CONCAT(flatland_context_,  \
                                                                        __COUNTER__) {      \
        [&](::std::string& flatland_out_) {                                                 \
            ::flatland::core::detail::append_message_parts(flatland_out_, __VA_ARGS__);     \
        }                                                                                   \
    }
