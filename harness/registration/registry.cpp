#include <deque>
#include <string>
#include <string_view>
#include <utility>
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

// The named namespaces around a locating function, each followed by "::", from its pretty name
// such as "void geometry::(anonymous namespace)::tests::flatland_locate_adds_up(const char**)":
// every qualifier before the function's own name, without the anonymous ones.
std::string namespace_prefix(std::string_view pretty_function) {
    // The parameter list is the last parenthesis; clang's "(anonymous namespace)" comes before.
    std::string_view qualifiers = pretty_function.substr(0, pretty_function.rfind('('));
    const auto function_name = qualifiers.rfind("::");
    qualifiers = function_name == std::string_view::npos ? std::string_view{}
                                                         : qualifiers.substr(0, function_name);
    constexpr std::string_view return_type = "void ";
    if (qualifiers.starts_with(return_type)) {
        qualifiers.remove_prefix(return_type.size());
    }
    std::string prefix;
    while (!qualifiers.empty()) {
        const auto separator = qualifiers.find("::");
        const std::string_view part = qualifiers.substr(0, separator);
        // g++ writes "{anonymous}", clang "(anonymous namespace)".
        if (!part.empty() && part != "{anonymous}" && part != "(anonymous namespace)") {
            prefix += part;
            prefix += "::";
        }
        if (separator == std::string_view::npos) {
            break;
        }
        qualifiers.remove_prefix(separator + 2);
    }
    return prefix;
}

std::string namespace_prefix_of(void (*locate)(const char**)) {
    const char* pretty_function = "";
    locate(&pretty_function);
    return namespace_prefix(pretty_function);
}

void add_test(std::string name, TestFunction function, const TestAttributes& attributes,
              core::Location where) {
    Registry& tests = registry();
    const std::string& stored_name = tests.names.emplace_back(std::move(name));
    const TestDescriptor& test = tests.tests.emplace_back(TestDescriptor{
        .name = stored_name,
        .expected_failure = attributes.expected_failure,
        .ignored = attributes.ignored,
        .failure_allowed = attributes.failure_allowed,
        .kind = attributes.kind,
        .function = function,
        .location = where,
    });
    tests.table.push_back(&test);
}

}  // namespace

std::span<const TestDescriptor* const> registered_tests() noexcept {
    return registry().table;
}

namespace detail {

TestRegistration::TestRegistration(void (*locate)(const char**), std::string_view name,
                                   TestFunction function, const TestAttributes& attributes,
                                   core::Location where) {
    add_test(namespace_prefix_of(locate).append(name), function, attributes, where);
}

TestRegistration::TestRegistration(void (*locate)(const char**), std::string_view group,
                                   std::span<const GroupMember> members,
                                   const TestAttributes& attributes, core::Location where) {
    const std::string group_prefix = namespace_prefix_of(locate).append(group).append("::");
    for (const GroupMember& member : members) {
        add_test(group_prefix + std::string(member.label), member.function, attributes, where);
    }
}

}  // namespace detail
}  // namespace flatland::harness
