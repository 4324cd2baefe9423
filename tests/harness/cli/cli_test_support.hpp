#pragma once

// Shared by the command-line tests: parsing a list of words, reading the result, and an
// environment free of the harness's variables for the duration of a test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/environment.hpp"
#include "cli/worker_count.hpp"

namespace flatland::harness::detail::testing {

inline ParseResult parse(std::initializer_list<std::string_view> arguments) {
    std::vector<std::string_view> words{"flatland-tests"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return parse_options(words);
}

inline std::string describe(const ParseResult& result) {
    if (const auto* error = std::get_if<OptionError>(&result)) {
        return "error: " + error->message;
    }
    return std::holds_alternative<HelpRequested>(result) ? "help" : "options";
}

// The message of an error, or a description of what came instead.
inline std::string error_message(const ParseResult& result) {
    if (const auto* error = std::get_if<OptionError>(&result)) {
        return error->message;
    }
    return "<" + describe(result) + ">";
}

// Sets or removes a variable and puts the previous state back afterwards.
class ScopedVariable {
  public:
    ScopedVariable(std::string_view name, std::optional<std::string> value) : name_(name) {
        if (const char* previous = ::getenv(name_.c_str())) {
            previous_ = previous;
        }
        apply(value);
    }
    ~ScopedVariable() { apply(previous_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> previous_;
};

// Every test starts with none of the harness's variables set.
class CleanEnvironmentTest : public ::testing::Test {
  private:
    ScopedVariable nocapture_{nocapture_variable, std::nullopt};
    ScopedVariable threads_{test_threads_variable, std::nullopt};
    ScopedVariable unit_{unit_time_variable, std::nullopt};
    ScopedVariable integration_{integration_time_variable, std::nullopt};
    ScopedVariable documentation_{documentation_time_variable, std::nullopt};
    ScopedVariable runner_filter_{test_filter_variable, std::nullopt};
    ScopedVariable min_stack_{min_stack_variable, std::nullopt};
    ScopedVariable junit_{xml_output_file_variable, std::nullopt};
    ScopedVariable shard_status_{shard_status_file_variable, std::nullopt};
    ScopedVariable premature_exit_{premature_exit_file_variable, std::nullopt};
    ScopedVariable github_actions_{github_actions_variable, std::nullopt};
};

// The options of a run with no arguments, as the current environment makes them.
inline RunOptions options_from_environment() {
    return std::get<RunOptions>(parse({}));
}

}  // namespace flatland::harness::detail::testing
