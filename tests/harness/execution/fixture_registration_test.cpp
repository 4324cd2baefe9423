// Fixture tests whose fixture and test names join into the same identifier, (A_b, c) and
// (A, b_c), are two tests, each on its own fixture.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include <flatland/check.hpp>
#include <flatland/fixture.hpp>

namespace fixture_names {

std::string ran;

struct A_b {
    A_b() { ran += "A_b "; }
};
struct A {
    A() { ran += "A "; }
};

FLATLAND_TEST_F(A_b, c) {
    ran += "c";
}

FLATLAND_TEST_F(A, b_c) {
    ran += "b_c";
}

}  // namespace fixture_names

namespace {

TEST(FixtureRegistration, NamesThatJoinAlikeAreTwoTests) {
    for (const auto& [name, expected] : {std::pair{"fixture_names::A_b::c", "A_b c"},
                                         std::pair{"fixture_names::A::b_c", "A b_c"}}) {
        SCOPED_TRACE(name);
        const flatland::harness::TestDescriptor* found = nullptr;
        for (const flatland::harness::TestDescriptor* test :
             flatland::harness::registered_tests()) {
            if (test->name == std::string_view(name)) {
                found = test;
            }
        }
        ASSERT_NE(found, nullptr);
        fixture_names::ran.clear();
        std::get<flatland::harness::TestFn>(found->function)();
        EXPECT_EQ(fixture_names::ran, expected);
    }
}

}  // namespace
