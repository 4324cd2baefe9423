// Tests in a second file and namespace of the same program: plain ones, a test for each type of
// a list, and tests on a fixture.

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <flatland/check.hpp>
#include <flatland/fixture.hpp>
#include <flatland/test_registration.hpp>

namespace storage::tests {

FLATLAND_TEST(keeps_insertion_order) {
    std::vector<int> values;
    values.push_back(3);
    values.push_back(1);
    FLATLAND_ASSERT_EQ(values.front(), 3);
    FLATLAND_ASSERT_EQ(values.back(), 1);
}

// Ignored: it needs a storage service, so it runs only when asked for (--ignored). ctest shows
// it as disabled.
FLATLAND_TEST_WITH(talks_to_the_service, {.ignored = true}) {
    FLATLAND_ASSERT_EQ_MSG(std::getenv("STORAGE_SERVICE") != nullptr, true,
                           "STORAGE_SERVICE names the service to test against");
}

// One test per type, named by the type as written: storage::tests::starts_empty::std::deque<int>
// and storage::tests::starts_empty::std::vector<int>.
FLATLAND_TEST_TYPES(starts_empty, Container, std::vector<int>, std::deque<int>) {
    FLATLAND_ASSERT(Container{}.empty());
}

// A fixture: each test gets a shelf of its own from the constructor, and the destructor checks
// what every test must leave behind. storage::tests::Shelf::holds_one_more.
class Shelf {
  protected:
    Shelf() : items{"lamp", "book"} {}
    ~Shelf() { FLATLAND_EXPECT_LE(items.size(), capacity) << "the shelf is overloaded"; }

    std::vector<std::string> items;
    std::size_t capacity = 3;
};

FLATLAND_TEST_F(Shelf, holds_one_more) {
    items.push_back("cup");
    FLATLAND_ASSERT_EQ(items.back(), "cup");
}

}  // namespace storage::tests
