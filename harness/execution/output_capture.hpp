#pragma once

// Per-thread capture of what a test prints. Once installed, std::cout, std::cerr and std::clog
// write through a routing buffer: on a thread with an active OutputCapture the bytes go to that
// capture's buffer, on every other thread to the stream's original destination. Redirecting one
// thread therefore never affects another.
//
// Only the C++ standard streams are captured: printf, puts and raw writes to the file
// descriptors reach the console directly, and so does a stream whose buffer the test replaces.

#include <mutex>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// The bytes one test printed, in the order written.
class CaptureBuffer {
  public:
    void append(std::string_view bytes);
    std::string copy_bytes() const;
    // Without the lock, for a crash handler on the one thread that writes here (so no append
    // is running): the lock may be held by the code that crashed.
    std::string_view bytes_while_writer_stopped() const noexcept { return bytes_; }

  private:
    mutable std::mutex mutex_;
    std::string bytes_;
};

// Puts the routing buffers into the standard streams; later calls do nothing. Call it on the
// main thread before test threads start, so that no thread sees a stream change its buffer.
void install_output_routing();

// Routes the current thread's standard streams into `buffer` for the lifetime of this object
// and restores the previous destination afterwards. Installs the routing on first use; the
// routing then stays for the rest of the process, since test threads left running may still print.
class OutputCapture {
  public:
    explicit OutputCapture(CaptureBuffer& buffer);
    ~OutputCapture();

    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

  private:
    CaptureBuffer* previous_;
};

}  // namespace flatland::harness::detail
