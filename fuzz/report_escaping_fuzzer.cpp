// Fuzz target of the report writers' escaping: arbitrary bytes as a test's name, failure message
// and captured output go through the JSON-lines report and the JUnit XML pieces, and real
// parsers must accept what comes out (expat for the XML, nlohmann json for each JSON line) and
// give back the same characters, with ill-formed and forbidden ones replaced.
//
// Input: byte 0 picks the outcome (low 3 bits), whether passing output is shown (bit 3) and
// whether the failure carried text (bit 4); bytes 1 and 2 are the lengths of the name and the
// message; the rest is the captured output.

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_channel.hpp"
#include "execution/outcome.hpp"
#include "report/json_report.hpp"
#include "report/junit_xml.hpp"
#include "report/xml_text.hpp"
#include "utf8.hpp"

namespace {

using namespace flatland::harness::detail;

// A trap ends the process at once, which the fuzzer records as a crash together with the input
// that led to it.
[[noreturn]] void fail() {
    __builtin_trap();
}

// Stands in for assert, which NDEBUG would compile away; these checks hold in every build.
void require(bool condition) {
    if (!condition) {
        fail();
    }
}

// Gathers what a report writes in one string. Colour and flush calls are dropped, so the text is
// exactly the written pieces in order.
class StringChannel final : public ConsoleChannel {
  public:
    std::string text;
    void write(std::string_view piece) override { text += piece; }
    void flush() override {}
    void set_foreground(TermColor) override {}
    void reset() override {}
};

// What expat gives back: each element's attributes and text, in document order.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
};

// Open elements are kept as indexes because `elements` grows during the parse, and growing may
// move its contents and leave pointers dangling.
struct ParsedDocument {
    std::vector<Element> elements;
    std::vector<std::size_t> open;  // indexes of the elements not yet closed
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* document = static_cast<ParsedDocument*>(data);
    Element element{name, {}, {}};
    // Expat passes names and values alternately in one array that ends with a null pointer, hence
    // the step of 2.
    for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
        element.attributes[attributes[i]] = attributes[i + 1];
    }
    // The size before the push is the index the new element is about to get, so this line must
    // come first.
    document->open.push_back(document->elements.size());
    document->elements.push_back(std::move(element));
}

void XMLCALL on_end(void* data, const XML_Char*) {
    // Expat reports ends in nesting order, so the element that closes is the one opened last.
    static_cast<ParsedDocument*>(data)->open.pop_back();
}

// Expat may hand over one run of text in several pieces, none of them NUL-terminated, so each is
// appended by its length to the innermost open element.
void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto* document = static_cast<ParsedDocument*>(data);
    if (!document->open.empty()) {
        document->elements[document->open.back()].text.append(text,
                                                              static_cast<std::size_t>(length));
    }
}

ParsedDocument parse_xml(const std::string& document) {
    ParsedDocument parsed;
    XML_Parser parser = XML_ParserCreate(nullptr);
    require(parser != nullptr);
    XML_SetUserData(parser, &parsed);
    XML_SetElementHandler(parser, &on_start, &on_end);
    XML_SetCharacterDataHandler(parser, &on_text);
    // XML_TRUE marks the document as complete, so an element left open is an error. The status is
    // checked only after the parser is freed.
    const XML_Status status =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE);
    XML_ParserFree(parser);
    require(status == XML_STATUS_OK);
    return parsed;
}

// Requires exactly one element of that name. The reference points into `document`, which must
// outlive it.
const Element& only(const ParsedDocument& document, std::string_view name) {
    const Element* found = nullptr;
    for (const Element& element : document.elements) {
        if (element.name == name) {
            require(found == nullptr);
            found = &element;
        }
    }
    require(found != nullptr);
    return *found;
}

const std::string& attribute(const Element& element, const std::string& name) {
    const auto found = element.attributes.find(name);
    require(found != element.attributes.end());
    return found->second;
}

// The <testcase> elements, each with its child (or null).
std::vector<std::pair<const Element*, const Element*>> testcases(const ParsedDocument& document) {
    // The pointers refer to elements inside `document` and hold only while it lives unchanged.
    std::vector<std::pair<const Element*, const Element*>> found;
    for (const Element& element : document.elements) {
        if (element.name == "testcase") {
            found.emplace_back(&element, nullptr);
        } else if (element.name != "testsuites" && element.name != "testsuite") {
            // Elements come in document order, so a child follows its testcase. This refuses a
            // child before the first testcase and a second child in the same one.
            require(!found.empty() && found.back().second == nullptr);
            found.back().second = &element;
        }
    }
    return found;
}

void check_junit(const FinishedTest& result, bool show_output) {
    const std::string_view name = result.descriptor.name;
    const std::string& message = result.outcome.message;
    const std::string& output = result.output;
    JunitCounts counts;
    // count() enters the finished test; the unfinished one that junit_error_testcase writes is
    // added by hand below. Hence the \"tests\" attribute must read 2.
    counts.count(result.outcome.kind);
    ++counts.tests;
    ++counts.errors;
    const auto time =
        std::chrono::nanoseconds(static_cast<std::int64_t>(output.size()) * 1'000'003);
    const std::string document =
        junit_head(name, counts, time) + junit_testcase(result, show_output) +
        junit_error_testcase(name, message, output, time) + std::string(junit_tail());
    const ParsedDocument parsed = parse_xml(document);

    require(attribute(only(parsed, "testsuite"), "name") == xml_characters(name));
    require(attribute(only(parsed, "testsuites"), "tests") == "2");
    const auto cases = testcases(parsed);
    require(cases.size() == 2);
    // Both testcases carry the same name, so both must show the same two parts, each with the
    // characters XML forbids replaced as xml_characters does.
    const JunitName parts = junit_name(name);
    for (const auto& [testcase, child] : cases) {
        require(attribute(*testcase, "classname") == xml_characters(parts.classname));
        require(attribute(*testcase, "name") == xml_characters(parts.name));
    }

    // The finished test.
    const Element* child = cases[0].second;
    // Starts as the captured output; the cases below clear or extend it where the element holds
    // something else.
    std::string expected_text = output;
    switch (result.outcome.kind) {
        case TestOutcome::Failed:
        case TestOutcome::FailedWithMessage:
        case TestOutcome::TimeLimitExceeded:
            require(child != nullptr && child->name == "failure");
            require(attribute(*child, "message") == xml_characters(junit_failure_message(result)));
            break;
        case TestOutcome::Ignored:
            require(child != nullptr && child->name == "skipped");
            // A skipped test must show no text, even when the input supplied output.
            expected_text.clear();
            break;
        case TestOutcome::AllowedFailure:
            require(child != nullptr && child->name == "system-out");
            expected_text = "failed (allowed)\n" + output;
            break;
        case TestOutcome::Ok:
        case TestOutcome::Benchmark:
            // A passing test gets an element only when output is to be shown and there is some;
            // otherwise the testcase must be empty.
            if (!show_output || output.empty()) {
                require(child == nullptr);
                expected_text.clear();
            } else {
                require(child != nullptr && child->name == "system-out");
            }
            break;
    }
    if (child != nullptr) {
        require(child->text == xml_characters(expected_text));
    }

    // The test that did not finish.
    const Element* error = cases[1].second;
    // The unfinished test must give its message and output whatever `show_output` says.
    require(error != nullptr && error->name == "error");
    require(attribute(*error, "message") == xml_characters(message));
    require(error->text == xml_characters(output));
}

// Takes one test through the report's events in the order of a run: run start, test start, slow
// notice, result, run end. Each must write one line, and each line must be a JSON object on its
// own.
void check_json(const FinishedTest& result, bool show_output) {
    StringChannel channel;
    JsonReport report(channel);
    RunTally tally;
    tally.show_output = show_output;
    report.on_run_start(1);
    report.on_test_start(result.descriptor);
    report.on_test_slow(result.descriptor);
    // The report sees the tally before this test is counted; on_run_end below gets it with the
    // test included.
    report.on_test_result(result, tally);
    tally.count(result);
    report.on_run_end(tally, {});

    const std::string expected_name = lossy_utf8(result.descriptor.name);
    std::string_view lines = channel.text;
    std::size_t records = 0;
    while (!lines.empty()) {
        // Every record must end in a newline. A raw newline that slipped into a string would cut
        // its record in two, and the first half would fail to parse.
        const std::size_t end = lines.find('\n');
        require(end != std::string_view::npos);
        nlohmann::json record;
        try {
            record = nlohmann::json::parse(lines.substr(0, end));
        } catch (const nlohmann::json::exception&) {
            fail();
        }
        require(record.is_object());
        // Records of different events carry different fields, so a field is compared only where it
        // is present.
        if (record.contains("name")) {
            require(record["name"].get<std::string>() == expected_name);
        }
        if (record.contains("stdout")) {
            require(record["stdout"].get<std::string>() == lossy_utf8(result.output));
        }
        if (record.contains("message")) {
            require(record["message"].get<std::string>() == lossy_utf8(result.outcome.message));
        }
        lines.remove_prefix(end + 1);
        ++records;
    }
    require(records == 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Three bits give 0 to 7, and the remainder folds 7 onto 0, so the result stays within the
    // seven outcome kinds.
    const auto kind = static_cast<TestOutcome::Kind>((data[0] & 0x07) % 7);
    const bool show_output = (data[0] & 0x08) != 0;
    const bool failure_has_text = (data[0] & 0x10) != 0;
    std::string_view rest = input.substr(3);
    // The length byte is capped by what is left: if it says 200 and 10 bytes remain, the name
    // takes all 10, and the message and output are empty.
    const std::string_view name = rest.substr(0, std::min<std::size_t>(data[1], rest.size()));
    rest.remove_prefix(name.size());
    const std::string_view message = rest.substr(0, std::min<std::size_t>(data[2], rest.size()));
    rest.remove_prefix(message.size());

    // The name is a view, as in a test table; it outlives every use here.
    FinishedTest result;
    result.descriptor.name = name;
    result.outcome.kind = kind;
    result.outcome.message = std::string(message);
    result.output = std::string(rest);
    result.elapsed = std::chrono::nanoseconds(static_cast<std::int64_t>(size) * 999'999);
    // Set independently of the outcome, so passing and ignored tests are also tried with a failure
    // text.
    if (failure_has_text) {
        result.failure_text = std::string(message);
    }
    if (kind == TestOutcome::Benchmark) {
        result.outcome.figures =
            flatland::harness::BenchFigures{static_cast<double>(size), 0, 1.5, data[1]};
    }

    check_junit(result, show_output);
    check_json(result, show_output);
    return 0;
}
