#include "driver/exit_guard.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "driver/process_exit.hpp"
#include "execution/crash_handler.hpp"
#include "execution/death_check.hpp"

namespace flatland::harness::detail {
namespace {

std::atomic<bool> guarding{false};
std::atomic<pid_t> guarded_process{0};

// `status`: the status exit() was given, none for quick_exit().
void on_exit_during_run(std::optional<int> status) {
    // A death check's child ends by its statement, and a child that a test forked by whatever it
    // calls: their parents judge the status, and the run is the parent's to report.
    if (!guarding.load() || death_check_statement_running() ||
        ::getpid() != guarded_process.load()) {
        return;
    }
    report_test_ending_process(status ? "called exit with status " + std::to_string(*status)
                                      : std::string("called quick_exit"));
    exit_process_now(failure_status);
}

void on_exit_handler(int status, void* /*unused*/) {
    on_exit_during_run(status);
}
void on_quick_exit_handler() {
    on_exit_during_run(std::nullopt);
}

}  // namespace

ExitGuard::ExitGuard() noexcept {
    // The handlers cannot be taken back: they stay, idle while no guard lives.
    static std::once_flag registered;
    std::call_once(registered, [] {
        ::on_exit(&on_exit_handler, nullptr);
        std::at_quick_exit(&on_quick_exit_handler);
    });
    guarded_process.store(::getpid());
    guarding.store(true);
}

ExitGuard::~ExitGuard() {
    guarding.store(false);
}

}  // namespace flatland::harness::detail
