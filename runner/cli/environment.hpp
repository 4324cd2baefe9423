#pragma once

// The environment variables the harness reads, and how it reads them: a variable that is
// unset or whose value is not valid UTF-8 text counts as unset.

#include <optional>
#include <string>
#include <string_view>

#include "core/environment_variables.hpp"

namespace flatland::harness::detail {

using core::detail::documentation_time_variable;
using core::detail::integration_time_variable;
using core::detail::min_stack_variable;
using core::detail::nocapture_variable;
using core::detail::premature_exit_file_variable;
using core::detail::shard_index_variable;
using core::detail::shard_status_file_variable;
using core::detail::test_filter_variable;
using core::detail::test_threads_variable;
using core::detail::total_shards_variable;
using core::detail::unit_time_variable;
using core::detail::xml_output_file_variable;

// `name` must be one of the names of core/environment_variables.hpp (NUL-terminated literals).
std::optional<std::string> read_text_variable(std::string_view name);

// Any value but "0", the empty text included, turns capture off.
bool nocapture_requested_by_environment();

}  // namespace flatland::harness::detail
