#pragma once

// Runs the real test executables with a fixed environment, so that nothing of the caller's
// terminal or settings leaks into the bytes they write.

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "backtrace_variable.hpp"
#include "cli/environment_variables.hpp"
#include "support/process.hpp"

namespace flatland::e2e {

using Env = std::map<std::string, std::optional<std::string>>;

inline const std::string tests_exe = FLATLAND_TESTS_EXE;
inline const std::string fixture_exe = FLATLAND_FIXTURE_EXE;
inline const std::string registered_fixture_exe = FLATLAND_REGISTERED_FIXTURE_EXE;
inline const std::string duplicate_fixture_exe = FLATLAND_DUPLICATE_FIXTURE_EXE;
inline const std::string crash_fixture_exe = FLATLAND_CRASH_FIXTURE_EXE;

// Every variable that changes what the executables write, unset unless a case sets it: the
// checks' and the harness's own, the terminal's, and the fixture programs'.
inline Env quiet_environment() {
    Env env;
    env[std::string(core::detail::backtrace_variable)] = std::nullopt;
    for (const std::string_view name : harness::detail::harness_variables) {
        env[std::string(name)] = std::nullopt;
    }
    for (const char* name :
         {"TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON", "FLATLAND_FIXTURE_TRIVIAL",
          "FLATLAND_FIXTURE_MARKUP", "FLATLAND_FIXTURE_FLAKY_FILE"}) {
        env[name] = std::nullopt;
    }
    return env;
}

inline testing::ProcessSpec spec_for(const std::string& program, std::vector<std::string> args,
                                     const Env& overrides = {}) {
    testing::ProcessSpec spec;
    spec.program = program;
    spec.args = std::move(args);
    spec.env = quiet_environment();
    for (const auto& [name, value] : overrides) {
        spec.env[name] = value;
    }
    return spec;
}

inline testing::ProcessResult run(const std::string& program, std::vector<std::string> args,
                                  const Env& overrides = {}) {
    return testing::run_process(spec_for(program, std::move(args), overrides));
}

// For runs that crash or exit on purpose: the sanitizers handle these signals themselves unless
// told not to, and the harness's own handler is what the tests look at. A run that ends in the
// middle of a test leaves the other test threads unjoined, which the thread sanitizer would turn
// into a status of its own.
inline Env with_own_crash_handlers(Env more = {}) {
    constexpr const char* own_handlers =
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    for (const char* variable : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* inherited = std::getenv(variable);
        more[variable] =
            (inherited != nullptr ? std::string(inherited) + ":" : std::string()) + own_handlers;
    }
    *more["TSAN_OPTIONS"] += ":report_thread_leaks=0";
    return more;
}

// Source lines and columns move with every edit of the fixture; the rest of a report does not.
inline std::string mask_locations(const std::string& text) {
    static const std::regex location(R"(\.(cpp|hpp):\d+:\d+)");
    return std::regex_replace(text, location, ".$1:L:C");
}

}  // namespace flatland::e2e
