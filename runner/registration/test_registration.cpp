#include <deque>
#include <string>
#include <vector>

#include <flatland/test_registration.hpp>

namespace flatland::harness {
namespace {

// Filled while static objects are initialised, before main; built on first use so that the
// order in which translation units initialise does not matter.
struct Registry {
    std::deque<std::string> names;  // a deque never moves its elements: names stay put
    std::deque<TestDescriptor> tests;
    std::vector<const TestDescriptor*> table;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// The namespaces around a test, from the pretty name of its locating function, such as
// "void geometry::(anonymous namespace)::tests::flatland_locate_adds_up(const char**)": every
// qualifier before the function's own name, without the anonymous ones.
std::string qualified_name(std::string_view pretty_function, std::string_view short_name) {
    const std::string locator = "flatland_locate_" + std::string(short_name) + "(";
    std::string_view qualifiers = pretty_function.substr(0, pretty_function.find(locator));
    constexpr std::string_view return_type = "void ";
    if (qualifiers.starts_with(return_type)) {
        qualifiers.remove_prefix(return_type.size());
    }
    std::string name;
    while (!qualifiers.empty()) {
        const auto separator = qualifiers.find("::");
        const std::string_view part = qualifiers.substr(0, separator);
        // g++ writes "{anonymous}", clang "(anonymous namespace)".
        if (!part.empty() && part != "{anonymous}" && part != "(anonymous namespace)") {
            name += part;
            name += "::";
        }
        if (separator == std::string_view::npos) {
            break;
        }
        qualifiers.remove_prefix(separator + 2);
    }
    name += short_name;
    return name;
}

}  // namespace

std::span<const TestDescriptor* const> registered_tests() noexcept {
    return registry().table;
}

namespace detail {

TestRegistration::TestRegistration(void (*locate)(const char**), std::string_view short_name,
                                   TestFunction function, const TestAttributes& attributes) {
    const char* pretty_function = "";
    locate(&pretty_function);
    Registry& tests = registry();
    const std::string& name = tests.names.emplace_back(qualified_name(pretty_function, short_name));
    const TestDescriptor& test = tests.tests.emplace_back(TestDescriptor{
        .name = name,
        .expected_failure = attributes.expected_failure,
        .ignored = attributes.ignored,
        .failure_allowed = attributes.failure_allowed,
        .kind = attributes.kind,
        .function = function,
    });
    tests.table.push_back(&test);
}

}  // namespace detail
}  // namespace flatland::harness
