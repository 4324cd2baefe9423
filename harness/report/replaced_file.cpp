/*
 * Replaces a file's content in one step: the new text goes to a temporary file beside it, which is
 * renamed over the target only when everything was written. The constructor opens the temporary
 * file early and notes its device and inode. begin_replacing claims the single replacement and
 * yields a descriptor to write to, and finish_replacing must follow each success to close it and
 * then rename or remove the file. replace runs the whole sequence and throws, while those two
 * report errors by number.
 */
#include "report/replaced_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "absolute_path.hpp"
#include "descriptor_write.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail {
namespace {

int open_temporary(const std::string& temporary) noexcept {
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, and O_TRUNC drops what an
    // earlier file of that name held.
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
}

// Moves `descriptor` above standard input, output and error, where a program started with one
// of those closed would have it opened. Returns the new descriptor, or -1 with errno set.
int above_standard_streams(int descriptor) noexcept {
    if (descriptor > STDERR_FILENO) {
        return descriptor;
    }
    // Takes the lowest free number from 3 up, so a file opened as 1 moves to 3 or higher.
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // Kept across the close, which may set errno itself.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return moved;
}

}  // namespace

std::string temporary_path_for(const std::string& path) {
    // Staying in the target's directory lets rename work without crossing file systems, and the
    // process id keeps processes apart: "out.xml" in process 42 gives "out.xml.42.tmp".
    return path + "." + std::to_string(::getpid()) + ".tmp";
}

// The absolute path keeps the target fixed if the working directory changes later. temporary_path_
// is built from path_, so path_ must be declared first in the class.
ReplacedFile::ReplacedFile(const std::string& path)
    : path_(absolute_path(path)), temporary_path_(temporary_path_for(path_)) {
    const int opened = open_temporary(temporary_path_);
    if (opened < 0) {
        throw IoError::from_errno(errno);
    }
    descriptor_ = above_standard_streams(opened);
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
        // The destructor does not run when the constructor throws, so the cleanup happens here,
        // with the error saved before close and unlink can change it.
        const int error = errno;
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        ::unlink(temporary_path_.c_str());
        throw IoError::from_errno(error);
    }
    device_ = status.st_dev;
    inode_ = status.st_ino;
}

ReplacedFile::~ReplacedFile() {
    // Once finished, the temporary file has been renamed or its removal attempted, and its
    // descriptor is no longer this object's.
    if (finished_) {
        return;
    }
    if (descriptor_is_ours()) {
        ::close(descriptor_);
    }
    ::unlink(temporary_path_.c_str());
}

// A descriptor number can be closed elsewhere and reused for another file; comparing device and
// inode tells whether it still means the temporary file.
bool ReplacedFile::descriptor_is_ours() const noexcept {
    struct stat status {};
    return ::fstat(descriptor_, &status) == 0 && status.st_dev == device_ &&
           status.st_ino == inode_;
}

int ReplacedFile::begin_replacing() noexcept {
    // The atomic exchange lets only the first caller through; later ones get -1 with EALREADY.
    if (claimed_.exchange(true)) {
        errno = EALREADY;
        return -1;
    }
    if (descriptor_is_ours()) {
        writing_descriptor_ = descriptor_;
        // Nothing is written to it before now, unless something wrote under its number.
        if (::lseek(descriptor_, 0, SEEK_SET) != 0 || ::ftruncate(descriptor_, 0) != 0) {
            const int error = errno;
            // Passing a nonzero error makes this close and remove the temporary file without
            // renaming it.
            static_cast<void>(finish_replacing(error));
            errno = error;
            return -1;
        }
    } else {
        // Whatever has its number now is not the report's to close.
        writing_descriptor_ = open_temporary(temporary_path_);
        if (writing_descriptor_ < 0) {
            const int error = errno;
            ::unlink(temporary_path_.c_str());
            finished_ = true;
            errno = error;
            return -1;
        }
    }
    return writing_descriptor_;
}

int ReplacedFile::finish_replacing(int write_error) noexcept {
    int error = write_error;
    // A full disk may only show when the file is closed.
    if (::close(writing_descriptor_) != 0 && error == 0) {
        error = errno;
    }
    // The rename waits for a close without error, so a failed write leaves the target's old
    // content in place.
    if (error == 0 && std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary_path_.c_str());
    }
    finished_ = true;
    return error;
}

void ReplacedFile::replace(std::span<const std::string_view> pieces) {
    const int descriptor = begin_replacing();
    if (descriptor < 0) {
        throw IoError::from_errno(errno);
    }
    int error = 0;
    for (const std::string_view piece : pieces) {
        error = write_all(descriptor, piece);
        if (error != 0) {
            // Leaves only the loop: finish_replacing still has to run to close and remove the
            // temporary file.
            break;
        }
    }
    if (const int failed = finish_replacing(error); failed != 0) {
        throw IoError::from_errno(failed);
    }
}

void ReplacedFile::replace(std::initializer_list<std::string_view> pieces) {
    replace(std::span<const std::string_view>(pieces.begin(), pieces.size()));
}

}  // namespace flatland::harness::detail
