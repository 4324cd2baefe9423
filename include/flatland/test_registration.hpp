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
//     // One test per element of a static array or std::array, named by its `label` member
//     // (const char*, std::string_view or std::string): geometry::area::tests::scales::unit, ...
//     struct Scale { const char* label; double factor; double area; };
//     constexpr Scale scales[] = {{"unit", 1, 1}, {"double", 2, 4}};
//     FLATLAND_TEST_CASES(scales, scales, scale) {
//         FLATLAND_ASSERT_EQ(square_area(scale.factor), scale.area);
//     }
//
//     // One test per type, named by the type as written:
//     // geometry::area::tests::empty_at_first::int, ...::empty_at_first::std::map<int, int>
//     FLATLAND_TEST_TYPES(empty_at_first, Container, std::vector<int>, std::map<int, int>) {
//         FLATLAND_ASSERT(Container{}.empty());
//     }
//
//     }  // namespace geometry::area::tests
//
// Fixtures (FLATLAND_TEST_F) are in <flatland/fixture.hpp>.
//
// A test's function is not named like the test, so a test may share its name with a function
// of its namespace. The cases of FLATLAND_TEST_CASES must be initialised before the tests
// register: a constexpr array, or one defined earlier in the same file.
//
// Link flatland::harness_main for a main() that runs every registered test, or hand
// registered_tests() to run_main yourself. Registration happens while static objects are
// initialised, so the tests must be in the program's own sources (or an object library): a
// static library's object that nothing else refers to is never linked. Two tests registered
// under one name are an error when the program starts.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include <flatland/location.hpp>
#include <flatland/test_descriptor.hpp>
#include <flatland/type_list_names.hpp>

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

// One test of a group registered together, named `group::label`.
struct GroupMember {
    std::string_view label;
    TestFunction function;
};

// Registers tests at static initialisation. `locate` writes its own __PRETTY_FUNCTION__, whose
// qualifier names the namespaces around the tests; `where` is where the registering macro is.
class TestRegistration {
  public:
    // One test, named `<namespaces>::name`.
    TestRegistration(void (*locate)(const char**), std::string_view name, TestFunction function,
                     const TestAttributes& attributes, core::Location where);
    // One test for each member, named `<namespaces>::group::<label>`.
    TestRegistration(void (*locate)(const char**), std::string_view group,
                     std::span<const GroupMember> members, const TestAttributes& attributes,
                     core::Location where);
};

// The element type of a static array or std::array of cases.
template <class Cases>
using CaseOf = std::remove_cvref_t<decltype(std::declval<Cases&>()[0])>;

template <const auto& Cases, auto Body, std::size_t Index>
void run_case() {
    Body(Cases[Index]);
}

// A plain function for each case, which hands its case to `Body`, labelled by the case.
template <const auto& Cases, auto Body>
std::array<GroupMember, std::size(Cases)> case_tests() {
    return []<std::size_t... Index>(std::index_sequence<Index...>) {
        return std::array<GroupMember, sizeof...(Index)>{
            GroupMember{std::string_view(Cases[Index].label), &run_case<Cases, Body, Index>}...};
    }
    (std::make_index_sequence<std::size(Cases)>());
}

template <class... Types>
inline constexpr std::size_t type_count = sizeof...(Types);

// `Test<Type>::run` for each type, labelled by the type's name in `written`, the list as
// written in the source.
template <template <class> class Test, class... Types>
std::array<GroupMember, sizeof...(Types)> type_tests(std::string_view written) {
    const auto names = type_names<sizeof...(Types)>(written);
    std::size_t index = 0;
    return {GroupMember{names[index++], &Test<Types>::run}...};
}

}  // namespace detail
}  // namespace flatland::harness

#define FLATLAND_DETAIL_LOCATE(locate)                 \
    static void locate(const char** pretty_function) { \
        *pretty_function = __PRETTY_FUNCTION__;        \
    }

#define FLATLAND_DETAIL_REGISTER(name, function_type, function, ...)                         \
    FLATLAND_DETAIL_LOCATE(flatland_locate_##name)                                           \
    static const ::flatland::harness::detail::TestRegistration flatland_registration_##name{ \
        &flatland_locate_##name, #name, static_cast<function_type>(&function),               \
        ::flatland::harness::TestAttributes __VA_ARGS__, FLATLAND_HERE};

// A test: FLATLAND_TEST(name) { body }.
#define FLATLAND_TEST(name) FLATLAND_TEST_WITH(name, {})

// A test with attributes: FLATLAND_TEST_WITH(name, {.ignored = true}) { body }; the braces hold
// designated initialisers of TestAttributes.
#define FLATLAND_TEST_WITH(name, ...)                                                              \
    static void flatland_test_##name();                                                            \
    FLATLAND_DETAIL_REGISTER(name, ::flatland::harness::TestFn, flatland_test_##name, __VA_ARGS__) \
    static void flatland_test_##name()

// A benchmark entry: FLATLAND_BENCH(name) { bencher.iter(...); }. Without --bench it runs once,
// as a test.
#define FLATLAND_BENCH(name)                                                               \
    static void flatland_test_##name(::flatland::harness::Bencher& bencher);               \
    FLATLAND_DETAIL_REGISTER(name, ::flatland::harness::BenchFn, flatland_test_##name, {}) \
    static void flatland_test_##name([[maybe_unused]] ::flatland::harness::Bencher& bencher)

// One test per case: FLATLAND_TEST_CASES(name, cases, parameter) { body using parameter }.
// `cases` names an array or std::array with static storage; `parameter` is a const reference to
// one of its elements, and the test of an element is `name::<its label member>`.
#define FLATLAND_TEST_CASES(name, cases, parameter)                                          \
    static void flatland_test_##name(                                                        \
        const ::flatland::harness::detail::CaseOf<decltype(cases)>& parameter);              \
    FLATLAND_DETAIL_LOCATE(flatland_locate_##name)                                           \
    static const ::flatland::harness::detail::TestRegistration flatland_registration_##name{ \
        &flatland_locate_##name, #name,                                                      \
        ::flatland::harness::detail::case_tests<cases, &flatland_test_##name>(),             \
        ::flatland::harness::TestAttributes{}, FLATLAND_HERE};                               \
    static void flatland_test_##name(                                                        \
        [[maybe_unused]] const ::flatland::harness::detail::CaseOf<decltype(cases)>& parameter)

// One test per type: FLATLAND_TEST_TYPES(name, T, int, std::map<int, int>) { body using T }.
// The test of a type is `name::<the type as written>`; the list must be written out, not come
// from a macro, so that the names match the types.
#define FLATLAND_TEST_TYPES(name, type_parameter, ...)                                             \
    namespace {                                                                                    \
    template <class type_parameter>                                                                \
    struct flatland_types_##name {                                                                 \
        static void run();                                                                         \
    };                                                                                             \
    }                                                                                              \
    static_assert(::flatland::harness::detail::count_type_names(#__VA_ARGS__) ==                   \
                      ::flatland::harness::detail::type_count<__VA_ARGS__>,                        \
                  "FLATLAND_TEST_TYPES names its tests by the types as written: write each "       \
                  "type out rather than a macro that expands to several");                         \
    FLATLAND_DETAIL_LOCATE(flatland_locate_##name)                                                 \
    static const ::flatland::harness::detail::TestRegistration flatland_registration_##name{       \
        &flatland_locate_##name, #name,                                                            \
        ::flatland::harness::detail::type_tests<flatland_types_##name, __VA_ARGS__>(#__VA_ARGS__), \
        ::flatland::harness::TestAttributes{}, FLATLAND_HERE};                                     \
    template <class type_parameter>                                                                \
    void flatland_types_##name<type_parameter>::run()
