#include "execution/child_environment.hpp"

#include <algorithm>

extern char** environ;

namespace flatland::harness::detail {

std::vector<std::string> environment_without(std::span<const std::string_view> removed,
                                             std::string added) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        if (std::find(removed.begin(), removed.end(), name) == removed.end()) {
            variables.emplace_back(variable);
        }
    }
    variables.push_back(std::move(added));
    return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace flatland::harness::detail
