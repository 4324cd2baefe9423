#pragma once

// The names of a list of types as written in the source, from the list stringised once: the
// text is split at the commas that separate template arguments, so "int, std::map<int, int>"
// names two types. Used by FLATLAND_TEST_TYPES for the names of its tests.

#include <array>
#include <cstddef>
#include <string_view>

namespace flatland::harness::detail {

// Calls `visit(name)` for each name of the written list, in order, without the whitespace
// around it. A comma separates names only outside every pair of <> () [] {}. Inside () [] {}
// a `<` or `>` is an operator, never a bracket, and `->` never closes a `<`.
template <class Visit>
constexpr void for_each_type_name(std::string_view written, Visit visit) {
    int angles = 0;
    int others = 0;
    std::size_t start = 0;
    const auto emit = [&](std::size_t end) {
        std::string_view name = written.substr(start, end - start);
        constexpr std::string_view spaces = " \t\n\r\f\v";
        const std::size_t first = name.find_first_not_of(spaces);
        name = first == std::string_view::npos
                   ? std::string_view{}
                   : name.substr(first, name.find_last_not_of(spaces) - first + 1);
        visit(name);
    };
    for (std::size_t i = 0; i < written.size(); ++i) {
        switch (written[i]) {
            case '(':
            case '[':
            case '{':
                ++others;
                break;
            case ')':
            case ']':
            case '}':
                --others;
                break;
            case '<':
                angles += others == 0 ? 1 : 0;
                break;
            case '>':
                if (others == 0 && angles > 0 && (i == 0 || written[i - 1] != '-')) {
                    --angles;
                }
                break;
            case ',':
                if (others == 0 && angles == 0) {
                    emit(i);
                    start = i + 1;
                }
                break;
            default:
                break;
        }
    }
    emit(written.size());
}

constexpr std::size_t count_type_names(std::string_view written) {
    std::size_t count = 0;
    for_each_type_name(written, [&count](std::string_view) { ++count; });
    return count;
}

template <std::size_t Count>
constexpr std::array<std::string_view, Count> type_names(std::string_view written) {
    std::array<std::string_view, Count> names{};
    std::size_t index = 0;
    for_each_type_name(written, [&](std::string_view name) {
        if (index < Count) {
            names[index] = name;
        }
        ++index;
    });
    return names;
}

}  // namespace flatland::harness::detail
