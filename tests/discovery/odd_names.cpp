// Tests whose names hold the characters that CMake code, CMake lists and command lines treat
// specially. Each test appends its own name and a line feed to the file named by
// ODD_NAMES_RECORD, so that a run shows which tests it ran.

#include <array>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>

#include <flatland/check.hpp>
#include <flatland/harness.hpp>

namespace {

using flatland::harness::TestDescriptor;

constexpr std::array<std::string_view, 14> names = {
    "odd::plain",
    "odd::with space",
    " odd::leading and trailing spaces ",
    "odd::\"double\" and 'single' quotes",
    "odd::semi;colon;;twice;",
    "odd::[bracket] [[double]] ]] ]=] [=[ ]==]",
    "odd::back\\slash \\; \\\" trailing\\",
    "odd::${dollar} $ENV{HOME} $<CONFIG> ${",
    "odd::#hash = equals == #[[not a comment]]",
    "odd::@escapes@ @a @s @o @c @b @@",
    "odd::ünïcödé ✓ 名前",
    "-starts-with-dash",
    "--help",
    "odd::ignored [x;y] $z",
};
constexpr std::size_t ignored_index = names.size() - 1;

template <std::size_t index>
void record_own_name() {
    const char* record = std::getenv("ODD_NAMES_RECORD");
    FLATLAND_ASSERT_EQ_MSG(record != nullptr, true, "ODD_NAMES_RECORD names the record file");
    std::ofstream out(record, std::ios::app);
    out << names[index] << '\n';
    FLATLAND_ASSERT_EQ_MSG(static_cast<bool>(out), true, "the record file can be written");
}

template <std::size_t... indices>
constexpr std::array<TestDescriptor, names.size()> make_tests(std::index_sequence<indices...>) {
    return {TestDescriptor{.name = names[indices],
                           .ignored = indices == ignored_index,
                           .function = &record_own_name<indices>}...};
}

constexpr std::array<TestDescriptor, names.size()> tests =
    make_tests(std::make_index_sequence<names.size()>());

template <std::size_t... indices>
constexpr std::array<const TestDescriptor*, names.size()> make_table(
    std::index_sequence<indices...>) {
    return {&tests[indices]...};
}

constexpr std::array<const TestDescriptor*, names.size()> table =
    make_table(std::make_index_sequence<names.size()>());

}  // namespace

int main(int argc, char** argv) {
    return flatland::harness::run_main(argc, argv, table);
}
