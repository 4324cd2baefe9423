/*
 * Builds the help text as one string: a usage line, a row for each entry of option_table in table
 * order, then fixed closing paragraphs. A row has the option's names and value hint on the left
 * and its description in a column on the right. Descriptions are split at their newlines, broken
 * into words and repacked to the column's width, so the spacing they have in the table does not
 * survive. Nothing is printed here; the caller gets the string.
 */
#include "cli/help_screen.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "cli/environment.hpp"
#include "cli/option_table.hpp"
#include "utf8.hpp"

namespace flatland::harness::detail {
namespace {

// Counted from zero. With 54 columns of text after it, a wrapped line ends by column 78.
constexpr std::size_t description_column = 24;
constexpr std::size_t description_width = 54;

constexpr std::string_view white_space = " \t\n\v\f\r";

// Appended as it stands, without wrapping, so the line breaks written here are the ones shown.
constexpr std::string_view closing_paragraphs =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag or the FLATLAND_TEST_THREADS environment variable when running\n"
    "tests (set it to 1).\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --nocapture flag or setting FLATLAND_TEST_NOCAPTURE\n"
    "environment variable to a value other than \"0\". Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    function = TestFn - Marks a test: a plain function that takes nothing and\n"
    "        returns nothing.\n"
    "    function = BenchFn - Marks a benchmark: the function receives a Bencher and\n"
    "        is measured when the run is started with --bench.\n"
    "    expected_failure = Any - Marks a test that passes only by ending with a failed\n"
    "        check; WithMessage also needs the failure message to contain its text.\n"
    "    ignored = true - The test is not run unless --ignored or --include-ignored\n"
    "        is given.\n";
// The variables are defined once, in environment_variables.hpp; the text must follow them.
static_assert(closing_paragraphs.find(test_threads_variable) != std::string_view::npos);
static_assert(closing_paragraphs.find(nocapture_variable) != std::string_view::npos);

// The texts here are ASCII, but count characters rather than bytes all the same.
std::size_t display_width(std::string_view text) {
    return utf8_length(text);
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(white_space);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(white_space);
    return text.substr(first, last - first + 1);
}

// The words are views into `line`, so its text must outlive them. A run of white space is one
// break: "auto   = x" gives "auto", "=" and "x".
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    while (true) {
        const std::size_t start = line.find_first_not_of(white_space);
        if (start == std::string_view::npos) {
            return words;
        }
        line.remove_prefix(start);
        // The last word may have no white space after it; npos is then cut to the remaining
        // length, because remove_prefix past the end is undefined.
        const std::size_t end = std::min(line.find_first_of(white_space), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

// Each description line is packed greedily into lines of at most 54 columns; an empty line
// produces nothing.
std::vector<std::string> wrap_description(std::string_view description) {
    std::vector<std::string> lines;
    std::string_view rest = trim(description);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string current;
        for (const std::string_view word : split_words(rest.substr(0, end))) {
            // The 1 is the joining space. A word wider than the column is not cut: it gets a line
            // to itself and overflows.
            if (!current.empty() &&
                display_width(current) + 1 + display_width(word) > description_width) {
                lines.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is emptied before reuse.
                current.clear();
            }
            if (!current.empty()) {
                current += ' ';
            }
            current += word;
        }
        if (!current.empty()) {
            lines.push_back(std::move(current));
        }
        // Also steps over the newline, except after the last line, which has none.
        rest.remove_prefix(end == rest.size() ? end : end + 1);
    }
    return lines;
}

void append_row(std::string& out, const OptionSpec& spec) {
    std::string row = "    ";
    if (spec.letter.empty()) {
        // As wide as "-h, ", so that long names line up whether or not there is a letter.
        row += "    ";
    } else {
        row += '-';
        row += spec.letter;
        row += spec.long_name.empty() ? " " : ", ";
    }
    if (!spec.long_name.empty()) {
        row += "--";
        row += spec.long_name;
        row += ' ';
    }
    if (spec.value == ValueKind::Required) {
        row += spec.hint;
    } else if (spec.value == ValueKind::Optional) {
        row += '[';
        row += spec.hint;
        row += ']';
    }
    const std::string indent(description_column, ' ');
    const std::size_t width = display_width(row);
    // Strictly less, so that at least one space parts the columns: "    -Z unstable-options" is 23
    // wide and gets one space, while the row of --include-ignored is 26 wide and its description
    // starts on the next line.
    if (width < description_column) {
        row.append(description_column - width, ' ');
    } else {
        row += '\n';
        row += indent;
    }
    out += row;
    bool first = true;
    for (const std::string& line : wrap_description(spec.description)) {
        if (!first) {
            out += '\n';
            out += indent;
        }
        out += line;
        first = false;
    }
}

}  // namespace

std::string help_screen(std::string_view invocation_name) {
    std::string out = "Usage: ";
    out += invocation_name;
    out += " [OPTIONS] [FILTER]\n\nOptions:\n";
    bool first = true;
    for (const OptionSpec& spec : option_table) {
        if (!first) {
            out += '\n';
        }
        append_row(out, spec);
        first = false;
    }
    // Rows do not end with a newline: the first one here closes the last row, the other two leave
    // blank lines.
    out += "\n\n\n";
    out += closing_paragraphs;
    return out;
}

}  // namespace flatland::harness::detail
