#pragma once

// Reads JUnit reports back with a real parser, xmllint (libxml2-utils): it checks that they are
// well-formed and gives back values as a parser decodes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {

inline const std::string xmllint = testing::find_program("xmllint").value_or("");

inline testing::ProcessResult run_xmllint(std::vector<std::string> args) {
    testing::ProcessSpec call;
    call.program = xmllint;
    call.args = std::move(args);
    return testing::run_process(call);
}

inline void expect_well_formed(const std::string& path) {
    ASSERT_FALSE(xmllint.empty()) << "xmllint is missing: scripts/setup.sh installs libxml2-utils";
    const auto checked = run_xmllint({"--noout", path});
    EXPECT_EQ(checked.exit_code, 0) << checked.err;
    EXPECT_EQ(checked.err, "");
}

// The value of an XPath expression over the document, as xmllint prints it.
inline std::string xpath(const std::string& path, const std::string& expression) {
    const auto result = run_xmllint({"--xpath", expression, path});
    EXPECT_EQ(result.exit_code, 0) << expression << "\n" << result.err;
    std::string value = result.out;
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// One testcase as the parser gives it back: its first child's element name ("" for a passed
// test without output), that child's message and text.
struct Testcase {
    std::string classname;
    std::string name;
    std::string child;
    std::string message;
    std::string text;

    bool operator==(const Testcase&) const = default;
    bool operator<(const Testcase& other) const {
        return std::tie(classname, name) < std::tie(other.classname, other.name);
    }
};

inline void PrintTo(const Testcase& testcase, std::ostream* out) {
    *out << ::testing::PrintToString(testcase.classname) << " "
         << ::testing::PrintToString(testcase.name) << " <" << testcase.child << "> message "
         << ::testing::PrintToString(testcase.message) << " text "
         << ::testing::PrintToString(testcase.text);
}

// No test name, message or output here holds it.
inline const std::string separator = " \xE2\x90\x9E ";

inline std::vector<Testcase> testcases(const std::string& path) {
    const int count = std::stoi(xpath(path, "count(/testsuites/testsuite/testcase)"));
    std::vector<Testcase> found;
    for (int i = 1; i <= count; ++i) {
        const std::string testcase = "/testsuites/testsuite/testcase[" + std::to_string(i) + "]";
        const std::string quoted = "\"" + separator + "\"";
        const std::string joined = xpath(
            path, "concat(" + testcase + "/@classname, " + quoted + ", " + testcase + "/@name, " +
                      quoted + ", name(" + testcase + "/*[1]), " + quoted + ", " + testcase +
                      "/*[1]/@message, " + quoted + ", " + testcase + "/*[1])");
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = joined.find(separator, start);
            parts.push_back(joined.substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + separator.size();
        }
        EXPECT_EQ(parts.size(), 5u) << joined;
        parts.resize(5);
        found.push_back({parts[0], parts[1], parts[2], parts[3], mask_locations(parts[4])});
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace flatland::e2e
