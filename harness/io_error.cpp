/*
 * Combines the system's message, the number and, where one exists, the symbolic name, such as "No
 * space left on device (os error 28, ENOSPC)".
 */
#include "io_error.hpp"

#include <cstring>

namespace flatland::harness::detail {

IoError IoError::from_errno(int error_number) {
    std::string text = std::strerror(error_number);
    text += " (os error ";
    text += std::to_string(error_number);
    if (const char* name = ::strerrorname_np(error_number)) {
        text += ", ";
        text += name;
    }
    text += ')';
    return IoError(text);
}

}  // namespace flatland::harness::detail
