#pragma once

// Writing the report, the listing or the log file failed. Report code throws it; the run stops
// at the first one and the driver prints "error: io error when listing tests: <diagnostic>".

#include <stdexcept>
#include <string>

namespace flatland::harness::detail {

class IoError : public std::runtime_error {
  public:
    explicit IoError(const std::string& diagnostic) : std::runtime_error(diagnostic) {}

    // An operating-system error: "<message> (os error <code>, <ERRNO NAME>)".
    static IoError from_errno(int error_number);

    const char* diagnostic() const noexcept { return what(); }
};

}  // namespace flatland::harness::detail
