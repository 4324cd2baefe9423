#pragma once

// One entry of a test table, as a program hands it to run_test_table.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

#include <flatland/check.hpp>

namespace flatland::harness {

class Bencher;

enum class TestKind { Unit, Integration, Documentation, Unknown };

// Whether a test is expected to end by a failed check.
struct ExpectedFailure {
    enum Mode { NotExpected, Any, WithMessage };
    Mode mode = NotExpected;
    // With WithMessage: the failure's message must contain this text.
    std::string_view message{};

    // Any failed check passes the test.
    static constexpr ExpectedFailure any() noexcept { return {Any, {}}; }
    // Only a failure whose message contains `text` passes the test.
    static constexpr ExpectedFailure with_message(std::string_view text) noexcept {
        return {WithMessage, text};
    }
};

using TestFn = void (*)();
using BenchFn = void (*)(Bencher&);
// A plain function with no attached state: a test, or a benchmark entry.
using TestFunction = std::variant<TestFn, BenchFn>;

struct TestDescriptor {
    std::string_view name;
    ExpectedFailure expected_failure{};
    bool ignored = false;
    bool failure_allowed = false;
    TestKind kind = TestKind::Unit;
    TestFunction function{};
    // Where the test is written: the location of a report about the test as a whole, such as
    // an exception that escaped it. Registered tests give their macro's. An entry written by
    // hand gets the place of its initialisation from this default: on g++ the end of the
    // outermost initialiser, so every entry of an array shares the line that closes the array;
    // clang 14 gives each entry's own closing brace.
    core::Location location = FLATLAND_HERE;

    bool is_benchmark() const noexcept { return std::holds_alternative<BenchFn>(function); }
};

namespace detail {

// A body that returns an integer reports success with 0; anything else fails the test.
[[noreturn]] void fail_termination(long long status, core::Location where);

}  // namespace detail

// Turns a test body into a table entry's function: `.function = &test_body<&my_test>`.
// A body returning nothing always passes the termination check; a body returning an integer
// fails the test unless it returns 0.
template <auto Body>
void test_body() {
    using Result = std::invoke_result_t<decltype(Body)>;
    if constexpr (std::is_void_v<Result>) {
        Body();
    } else {
        static_assert(std::integral<Result>, "a test body returns nothing or an integer status");
        const auto status = Body();
        if (status != 0) {
            detail::fail_termination(static_cast<long long>(status), FLATLAND_HERE);
        }
    }
}

}  // namespace flatland::harness
