#pragma once

// A test that calls exit() or quick_exit() would end the whole run with the status it chose: a
// run with failures, or with tests not yet run, could end with status 0. While an ExitGuard
// lives, such an exit is reported like a crash, with a first line that names the test and the
// status ("thread 't' called exit with status 0 while running test 't'"), the test's output and
// the JUnit report, and the process ends with the failure status instead.
//
// exit() tells its handlers the status; quick_exit() does not, so that line cannot name it.
// _exit() and _Exit() run no handlers and cannot be caught. A child that a test forked exits
// as it would without the harness: only the process that created the guard is guarded.

namespace flatland::harness::detail {

class ExitGuard {
  public:
    ExitGuard() noexcept;
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
};

}  // namespace flatland::harness::detail
