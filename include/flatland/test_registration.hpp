#pragma once

// Tests that register themselves, so that a test file needs no table. A test's name is the
// qualified name of the named namespaces around it and its own name (anonymous namespaces add
// nothing):
//
//     namespace geometry::area::tests {
//
//     FLATLAND_TEST(adds_up) {                              // geometry::area::tests::adds_up
//         FLATLAND_ASSERT_EQ(2 + 2, 4);
//     }
//
//     FLATLAND_TEST_WITH(slow_case, {.ignored = true}) { ... }
//     FLATLAND_TEST_WITH(rejects_zero,
//                        {.expected_failure = ExpectedFailure::with_message("divide by zero")}) {
//         ...
//     }
//     FLATLAND_TEST_WITH(flaky, {.failure_allowed = true}) { ... }
//
//     FLATLAND_BENCH(sum) {                                 // the parameter is `bencher`
//         bencher.iter([] { return sum(data); });
//     }
//
//     }  // namespace geometry::area::tests
//
// Link flatland::harness_main for a main() that runs every registered test, or hand
// registered_tests() to run_main yourself. Registration happens while static objects are
// initialised, so the tests must be in the program's own sources (or an object library): a
// static library's object that nothing else refers to is never linked. Two tests registered
// under one name are an error when the program starts.

#include <span>
#include <string_view>

#include <flatland/test_descriptor.hpp>

namespace flatland::harness {

// What a registered test is besides its name and function: the fields of its TestDescriptor.
struct TestAttributes {
    ExpectedFailure expected_failure{};
    bool ignored = false;
    bool failure_allowed = false;
    TestKind kind = TestKind::Unit;
};

// Every registered test, in registration order; runs and listings sort them by name.
std::span<const TestDescriptor* const> registered_tests() noexcept;

namespace detail {

// Registers one test at static initialisation. `locate` writes its own __PRETTY_FUNCTION__,
// whose qualifier names the namespaces around the test.
class TestRegistration {
  public:
    TestRegistration(void (*locate)(const char**), std::string_view short_name,
                     TestFunction function, const TestAttributes& attributes);
};

}  // namespace detail
}  // namespace flatland::harness

#define FLATLAND_DETAIL_REGISTER(name, function_type, function, ...)                         \
    static void flatland_locate_##name(const char** pretty_function) {                       \
        *pretty_function = __PRETTY_FUNCTION__;                                              \
    }                                                                                        \
    static const ::flatland::harness::detail::TestRegistration flatland_registration_##name{ \
        &flatland_locate_##name, #name, static_cast<function_type>(&function),               \
        ::flatland::harness::TestAttributes __VA_ARGS__};

// A test: FLATLAND_TEST(name) { body }.
#define FLATLAND_TEST(name) FLATLAND_TEST_WITH(name, {})

// A test with attributes: FLATLAND_TEST_WITH(name, {.ignored = true}) { body }; the braces hold
// designated initialisers of TestAttributes.
#define FLATLAND_TEST_WITH(name, ...)                                              \
    static void name();                                                            \
    FLATLAND_DETAIL_REGISTER(name, ::flatland::harness::TestFn, name, __VA_ARGS__) \
    static void name()

// A benchmark entry: FLATLAND_BENCH(name) { bencher.iter(...); }. Without --bench it runs once,
// as a test.
#define FLATLAND_BENCH(name)                                               \
    static void name(::flatland::harness::Bencher& bencher);               \
    FLATLAND_DETAIL_REGISTER(name, ::flatland::harness::BenchFn, name, {}) \
    static void name([[maybe_unused]] ::flatland::harness::Bencher& bencher)
