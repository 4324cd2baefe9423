/*
 * Combines the two shard variables into one of three outcomes: no shard, a valid shard, or a
 * message saying which variable is wrong. The checks run in order, first that both are present,
 * then the total, then the index, because the index is judged against a total already known to be
 * above 0. A returned shard thus has index < total, which lets select_tests take remainders by
 * total.
 */
#include "cli/shard_variables.hpp"

#include <cstdint>

#include "cli/environment.hpp"
#include "cli/number_reader.hpp"

namespace flatland::harness::detail {

std::variant<std::optional<Shard>, std::string> read_shard_variables() {
    const std::optional<std::string> total_text = read_text_variable(total_shards_variable);
    const std::optional<std::string> index_text = read_text_variable(shard_index_variable);
    if (!total_text && !index_text) {
        return std::optional<Shard>();
    }
    if (!total_text || !index_text) {
        // Exactly one is set here, so when the total is present the index is the one named as
        // missing, and the other way round.
        return std::string(total_text ? shard_index_variable : total_shards_variable) +
               " is not set, but " +
               std::string(total_text ? total_shards_variable : shard_index_variable) +
               " is: a sharded run needs both";
    }
    const auto total = read_unsigned(*total_text);
    if (!std::holds_alternative<std::uint64_t>(total) || std::get<std::uint64_t>(total) == 0) {
        return std::string(total_shards_variable) + " is `" + *total_text +
               "`, should be a number > 0";
    }
    const std::uint64_t shards = std::get<std::uint64_t>(total);
    const auto index = read_unsigned(*index_text);
    if (!std::holds_alternative<std::uint64_t>(index) || std::get<std::uint64_t>(index) >= shards) {
        return std::string(shard_index_variable) + " is `" + *index_text +
               "`, should be a number below " + std::string(total_shards_variable) + " (" +
               *total_text + ")";
    }
    return std::optional<Shard>(Shard{std::get<std::uint64_t>(index), shards});
}

}  // namespace flatland::harness::detail
