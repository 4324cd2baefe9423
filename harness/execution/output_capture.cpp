/*
 * Sends standard stream output to a capture buffer or to the stream's original destination, chosen
 * at each write by a thread-local pointer. install_output_routing wraps the three streams' buffers
 * once per process. OutputCapture sets the pointer and its destructor puts the previous one back,
 * so captures can nest. The CaptureBuffer has to outlive the OutputCapture that refers to it.
 */
#include "execution/output_capture.hpp"

#include <iostream>
#include <streambuf>

namespace flatland::harness::detail {
namespace {

thread_local CaptureBuffer* active_capture = nullptr;

// Unbuffered on purpose: every write is handed on at once, so bytes of different threads are
// never mixed in a shared put area.
class RoutingStreambuf final : public std::streambuf {
  public:
    explicit RoutingStreambuf(std::streambuf* original) : original_(original) {}

  protected:
    int_type overflow(int_type c) override {
        // An eof argument carries no character to write; not_eof turns it into a value that
        // signals success.
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        if (CaptureBuffer* capture = active_capture) {
            capture->append(std::string_view(&byte, 1));
            return c;
        }
        return original_->sputc(byte);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (CaptureBuffer* capture = active_capture) {
            capture->append(std::string_view(text, static_cast<std::size_t>(count)));
            return count;
        }
        return original_->sputn(text, count);
    }

    int sync() override { return active_capture != nullptr ? 0 : original_->pubsync(); }

  private:
    std::streambuf* original_;
};

}  // namespace

void install_output_routing() {
    // A function-local static is initialised once even when threads race here, so the streams are
    // not wrapped twice.
    static const bool installed = [] {
        // Never destroyed: test threads may print while the process ends.
        for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog}) {
            stream->rdbuf(new RoutingStreambuf(stream->rdbuf()));
        }
        return true;
    }();
    static_cast<void>(installed);
}

void CaptureBuffer::append(std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    bytes_.append(bytes);
}

std::string CaptureBuffer::copy_bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

OutputCapture::OutputCapture(CaptureBuffer& buffer) : previous_(active_capture) {
    install_output_routing();
    active_capture = &buffer;
}

OutputCapture::~OutputCapture() {
    // Nested captures must end in reverse order, on the thread that began them, or the wrong
    // buffer becomes active.
    active_capture = previous_;
}

}  // namespace flatland::harness::detail
