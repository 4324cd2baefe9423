#pragma once

// Points file descriptor 1 at another open file for the lifetime of the object, flushing C's
// stdout on both sides so that nothing buffered lands in the wrong file.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace flatland::testing {

class RedirectedStdout {
  public:
    explicit RedirectedStdout(int target) {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(target, STDOUT_FILENO);
    }
    ~RedirectedStdout() {
        std::fflush(stdout);
        std::clearerr(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    RedirectedStdout(const RedirectedStdout&) = delete;
    RedirectedStdout& operator=(const RedirectedStdout&) = delete;

  private:
    int saved_;
};

}  // namespace flatland::testing
