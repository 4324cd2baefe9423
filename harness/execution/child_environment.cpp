/*
 * Copies the surviving entries of environ into owned strings, then builds the pointer array over
 * such strings.
 */
#include "execution/child_environment.hpp"

#include <algorithm>

#include "cli/environment_variables.hpp"

extern char** environ;

namespace flatland::harness::detail {

std::vector<std::string> child_environment(std::span<const std::string_view> kept,
                                           std::string added) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        // An entry without '=' counts as all name, since substr with npos takes the whole text.
        const std::string_view name = variable.substr(0, variable.find('='));
        // Names are compared whole, so a variable that merely begins with a harness variable's
        // name stays.
        const bool removed = std::find(harness_variables.begin(), harness_variables.end(), name) !=
                                 harness_variables.end() &&
                             std::find(kept.begin(), kept.end(), name) == kept.end();
        if (!removed) {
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
        // A short string may hold its characters inside the object itself, so even a reallocation
        // of `texts` would leave these pointers dangling.
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace flatland::harness::detail
