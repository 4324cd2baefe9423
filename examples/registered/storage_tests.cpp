// Tests in a second file and namespace of the same program.

#include <cstdlib>
#include <vector>

#include <flatland/check.hpp>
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

}  // namespace storage::tests
