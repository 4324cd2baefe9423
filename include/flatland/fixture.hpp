#pragma once

// Tests that share a fixture: a class whose constructor sets up what each test needs and whose
// destructor tears it down. Each test's body is a member function of a class derived from the
// fixture, so it sees the fixture's protected members, and each test has an object of its own:
//
//     namespace storage::tests {
//
//     class TempDirectory {
//       protected:
//         TempDirectory() { ... }             // set-up
//         ~TempDirectory() { ... }            // tear-down; its checks fail the test too
//         std::filesystem::path root;
//     };
//
//     FLATLAND_TEST_F(TempDirectory, starts_empty) {   //
//     storage::tests::TempDirectory::starts_empty
//         FLATLAND_ASSERT(std::filesystem::is_empty(root));
//     }
//
//     }  // namespace storage::tests
//
// The fixture is an identifier (a class or an alias of one) visible where the test is. A failed
// check in the destructor does not leave it: it is recorded, and the test fails when it ends
// with the message of its first failure, also when the body had failed first and the destructor
// runs while that failure leaves the test. A failure in the constructor ends the test without
// running the destructor, as any constructor that throws.

#include <memory>

#include <flatland/context.hpp>
#include <flatland/failure.hpp>
#include <flatland/test_registration.hpp>

namespace flatland::harness::detail {

// Destroys a fixture test's object with failed checks recorded rather than thrown: a
// destructor is noexcept, and it may run while an earlier failure is unwinding the test.
template <class Test>
struct FixtureTearDown {
    void operator()(Test* test) const noexcept {
        const core::detail::TearDownScope tear_down;
        delete test;
    }
};

// Sets up an object of the test's class, runs its body and tears the object down.
template <class Test>
void run_fixture_test() {
    const std::unique_ptr<Test, FixtureTearDown<Test>> test(new Test());
    test->flatland_test_body();
}

}  // namespace flatland::harness::detail

// A test on a fixture: FLATLAND_TEST_F(Fixture, name) { body }, named
// `<namespaces>::Fixture::name`. The internal names are numbered per expansion, since no joining
// of the two identifiers is unique: (A_b, c) and (A, b_c) would meet.
#define FLATLAND_TEST_F(fixture, name) FLATLAND_DETAIL_TEST_F(fixture, name, __COUNTER__)

#define FLATLAND_DETAIL_TEST_F(fixture, name, id)                                          \
    FLATLAND_DETAIL_TEST_F_WITH(fixture, name,                                             \
                                FLATLAND_DETAIL_CONCAT(flatland_fixture_test_, id),        \
                                FLATLAND_DETAIL_CONCAT(flatland_fixture_locate_, id),      \
                                FLATLAND_DETAIL_CONCAT(flatland_fixture_registration_, id))

#define FLATLAND_DETAIL_TEST_F_WITH(fixture, name, Test, locate, registration)             \
    namespace {                                                                            \
    class Test final : public fixture {                                                    \
      public:                                                                              \
        void flatland_test_body();                                                         \
    };                                                                                     \
    }                                                                                      \
    FLATLAND_DETAIL_LOCATE(locate)                                                         \
    static const ::flatland::harness::detail::TestRegistration registration{               \
        &locate, #fixture "::" #name,                                                      \
        ::flatland::harness::TestFn{&::flatland::harness::detail::run_fixture_test<Test>}, \
        ::flatland::harness::TestAttributes{}, FLATLAND_HERE};                             \
    void Test::flatland_test_body()
