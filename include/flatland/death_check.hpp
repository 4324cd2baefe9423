#pragma once

// Death checks: FLATLAND_ASSERT_DIES(statement, "text") passes when the statement, run in a child
// process, ends that process by a signal (an abort, a crash) or by a non-zero exit status, and
// what the statement wrote to standard error contains the text (an empty text matches anything).
// FLATLAND_EXPECT_DIES is its non-fatal twin. The child is the test program itself, executed
// again to run only the current test until it reaches this check; no threaded process is forked.
// Only on a thread that runs a test, and only where the test reaches its death checks in the
// same order every time.

#include <string_view>
#include <type_traits>

#include <flatland/check.hpp>

namespace flatland::harness::detail {

[[nodiscard]] core::detail::CheckResult check_dies(void (*statement)(void*), void* context,
                                                   std::string_view statement_text,
                                                   std::string_view expected_text);

template <class Statement>
[[nodiscard]] core::detail::CheckResult check_dies(Statement&& statement,
                                                   std::string_view statement_text,
                                                   std::string_view expected_text) {
    using Function = std::remove_reference_t<Statement>;
    return check_dies([](void* context) { (*static_cast<Function*>(context))(); },
                      static_cast<void*>(&statement), statement_text, expected_text);
}

}  // namespace flatland::harness::detail

#define FLATLAND_DETAIL_DIES(Reporter, statement, text) \
    FLATLAND_DETAIL_CHECK(                              \
        ::flatland::harness::detail::check_dies([&] { statement; }, #statement, (text)), Reporter)

#define FLATLAND_ASSERT_DIES(statement, text) FLATLAND_DETAIL_DIES(FatalCheck, statement, text)
#define FLATLAND_EXPECT_DIES(statement, text) FLATLAND_DETAIL_DIES(NonFatalCheck, statement, text)
