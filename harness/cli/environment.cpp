/*
 * Copies environment values into owned strings and builds the no-capture switch on that one
 * reader.
 */
#include "cli/environment.hpp"

#include <cstdlib>

#include "utf8.hpp"

namespace flatland::harness::detail {

std::optional<std::string> read_text_variable(std::string_view name) {
    const char* value = std::getenv(name.data());
    if (value == nullptr) {
        return std::nullopt;
    }
    // Copied at once, since a later change to the environment may invalidate getenv's pointer.
    std::string text(value);
    if (!is_valid_utf8(text)) {
        return std::nullopt;
    }
    return text;
}

bool nocapture_requested_by_environment() {
    const auto value = read_text_variable(nocapture_variable);
    return value.has_value() && *value != "0";
}

}  // namespace flatland::harness::detail
