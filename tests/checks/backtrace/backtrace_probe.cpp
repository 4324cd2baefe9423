// A program that fails a check in a chosen way, for tests that read its backtrace. The mode
// comes from FLATLAND_BACKTRACE, which a process reads once, so each case is a new process.
// Lines the tests look for end in a "// probe:" tag.

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include <flatland/check.hpp>
#include <flatland/checked.hpp>
#include <flatland/failure.hpp>

#include "backtrace.hpp"

namespace probe {

// Keeps the call before it from becoming a jump, so that the caller keeps its frame.
#define PROBE_KEEP_FRAME() asm volatile("" ::: "memory")

[[gnu::noinline]] void check_value(int value) {
    FLATLAND_ASSERT(value == 0);  // probe: boolean check
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] void check_equal(int value) {
    FLATLAND_ASSERT_EQ(value, 0);  // probe: equality check
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] std::int64_t square(std::int64_t value) {
    const std::int64_t result = (FLATLAND_CHECKED(value) * value).value();  // probe: overflow
    PROBE_KEEP_FRAME();
    return result;
}

[[gnu::always_inline]] inline void inlined_check(int value) {
    FLATLAND_ASSERT(value == 0);  // probe: inlined check
}

[[gnu::noinline]] void call_inlined_check(int value) {
    inlined_check(value);  // probe: inlined call
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] void recurse_then_fail(int depth) {
    if (depth == 0) {
        check_value(1);
    } else {
        recurse_then_fail(depth - 1);  // probe: recursion
    }
    PROBE_KEEP_FRAME();
}

struct FailsWhenDestroyed {
    FailsWhenDestroyed() = default;
    FailsWhenDestroyed(const FailsWhenDestroyed&) = delete;
    FailsWhenDestroyed& operator=(const FailsWhenDestroyed&) = delete;
    ~FailsWhenDestroyed() noexcept(false) { check_value(2); }
};

[[gnu::noinline]] void test_boolean() {
    check_value(1);  // probe: test calls boolean
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] void test_equality() {
    check_equal(1);  // probe: test calls equality
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] void test_overflow() {
    square(std::numeric_limits<std::int64_t>::max());  // probe: test calls overflow
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] void test_inlined() {
    call_inlined_check(1);  // probe: test calls inlined
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] void test_deep() {
    recurse_then_fail(200);
    PROBE_KEEP_FRAME();
}

[[gnu::noinline]] void test_failure_while_failing() {
    FailsWhenDestroyed guard;
    check_value(1);
    PROBE_KEEP_FRAME();
}

// Stands for the harness: its frames lie below the begin marker.
[[gnu::noinline]] int run_as_test(void (*test)()) {
    try {
        flatland::core::detail::call_with_backtrace_boundary(test);
    } catch (const flatland::core::CheckFailure&) {
        flatland::core::detail::failure_handled();
        return 101;
    }
    return 0;
}

}  // namespace probe

int main(int argc, char** argv) {
    const std::string_view scenario = argc > 1 ? argv[1] : "";
    if (scenario == "outside_test") {
        try {
            probe::check_value(1);  // probe: main calls boolean
        } catch (const flatland::core::CheckFailure&) {
            return 101;
        }
        return 0;
    }
    void (*test)() = nullptr;
    if (scenario == "boolean") {
        test = &probe::test_boolean;
    } else if (scenario == "equality") {
        test = &probe::test_equality;
    } else if (scenario == "overflow") {
        test = &probe::test_overflow;
    } else if (scenario == "inlined") {
        test = &probe::test_inlined;
    } else if (scenario == "deep") {
        test = &probe::test_deep;
    } else if (scenario == "failure_while_failing") {
        test = &probe::test_failure_while_failing;
    } else {
        std::fputs("unknown scenario\n", stderr);
        return 2;
    }
    const int status = probe::run_as_test(test);
    PROBE_KEEP_FRAME();
    return status;
}
