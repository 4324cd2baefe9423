#include "driver/protocol_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

PrematureExitFile::PrematureExitFile(std::optional<std::string> path) : path_(std::move(path)) {
    if (path_) {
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
