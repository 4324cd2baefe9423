#include "report/replaced_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "descriptor_write.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail {
namespace {

int create_temporary(const std::string& temporary) {
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0) {
        throw IoError::from_errno(errno);
    }
    return descriptor;
}

}  // namespace

std::string temporary_path_for(const std::string& path) {
    return path + "." + std::to_string(::getpid()) + ".tmp";
}

void check_replaceable(const std::string& path) {
    const std::string temporary = temporary_path_for(path);
    ::close(create_temporary(temporary));
    ::unlink(temporary.c_str());
}

void replace_file(const std::string& path, std::span<const std::string_view> pieces) {
    const std::string temporary = temporary_path_for(path);
    const int descriptor = create_temporary(temporary);
    int error = 0;
    for (const std::string_view piece : pieces) {
        error = write_all(descriptor, piece);
        if (error != 0) {
            break;
        }
    }
    // A full disk may only show when the file is closed.
    if (::close(descriptor) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw IoError::from_errno(error);
    }
}

void replace_file(const std::string& path, std::initializer_list<std::string_view> pieces) {
    replace_file(path, std::span<const std::string_view>(pieces.begin(), pieces.size()));
}

}  // namespace flatland::harness::detail
