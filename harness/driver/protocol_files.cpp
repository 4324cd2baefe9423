#include "driver/protocol_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "absolute_path.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail {
namespace {

// Creates the file if it is missing and sets its times to now.
void touch(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        throw IoError::from_errno(errno);
    }
    const int touched = ::futimens(descriptor, nullptr);
    const int error = errno;
    ::close(descriptor);
    if (touched != 0) {
        throw IoError::from_errno(error);
    }
}

}  // namespace

void touch_shard_status_file(const std::optional<std::string>& path) {
    if (path) {
        touch(*path);
    }
}

PrematureExitFile::PrematureExitFile(const std::optional<std::string>& path) {
    if (path) {
        // Removed at the end, wherever a test has moved the current directory to by then.
        path_ = absolute_path(*path);
        touch(*path_);
    }
}

void PrematureExitFile::remove_at_normal_end() noexcept {
    if (path_) {
        ::unlink(path_->c_str());
        path_.reset();
    }
}

}  // namespace flatland::harness::detail
