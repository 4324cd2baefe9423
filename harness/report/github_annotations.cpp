/*
 * Collects one error command per failed test during the run and writes them together in
 * on_run_end. Each line is built as its result arrives, from a location, the test's name and the
 * failure message, with the text parts escaped on the way in. Nothing is flushed by the writing
 * itself, so on_event_end has to follow on_run_end.
 */
#include "report/github_annotations.hpp"

#include <string>

#include "report/console_writes.hpp"
#include "report/junit_xml.hpp"

namespace flatland::harness::detail {
namespace {

bool counts_as_failed(TestOutcome::Kind kind) {
    return kind == TestOutcome::Failed || kind == TestOutcome::FailedWithMessage ||
           kind == TestOutcome::TimeLimitExceeded;
}

// The failed check's place when a check decided the failure; otherwise, and always for a time
// limit (a check that failed as expected is not what went wrong), the test's own.
core::Location annotated_location(const FinishedTest& result) {
    // The time limit is tested first because such a result may still carry a failure_location.
    if (result.outcome.kind != TestOutcome::TimeLimitExceeded && result.failure_location) {
        return *result.failure_location;
    }
    return result.descriptor.location;
}

std::string error_command(const FinishedTest& result) {
    const core::Location where = annotated_location(result);
    // The same message as the JUnit report's <failure>.
    return "::error file=" + escape_workflow_text(where.file, WorkflowText::Property) +
           ",line=" + std::to_string(where.line) +
           ",title=" + escape_workflow_text(result.descriptor.name, WorkflowText::Property) +
           "::" + escape_workflow_text(junit_failure_message(result), WorkflowText::Message) + "\n";
}

}  // namespace

std::string escape_workflow_text(std::string_view text, WorkflowText where) {
    std::string escaped;
    escaped.reserve(text.size());
    // A single pass over the input, so the '%' that an escape adds is not escaped again: "50%" and
    // a line feed become "50%25%0A".
    for (const char c : text) {
        switch (c) {
            case '%':
                escaped += "%25";
                break;
            case '\r':
                escaped += "%0D";
                break;
            case '\n':
                escaped += "%0A";
                break;
            case ':':
                // In a property a bare "::" would end the property list and start the message, so
                // a title such as "geometry::adds" becomes "geometry%3A%3Aadds".
                escaped += where == WorkflowText::Property ? "%3A" : ":";
                break;
            case ',':
                // A comma separates properties, so a file named "a,b.cpp" has to read "a%2Cb.cpp";
                // in the message it has no such role.
                escaped += where == WorkflowText::Property ? "%2C" : ",";
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

GithubAnnotations::GithubAnnotations(ConsoleChannel& channel) : channel_(channel) {}

void GithubAnnotations::on_test_result(const FinishedTest& result, const RunTally& /*tally*/) {
    if (!counts_as_failed(result.outcome.kind)) {
        return;
    }
    // Past the limit only the number is kept and no command is built: after 12 failures commands_
    // holds ten lines and not_shown_ is 2.
    if (commands_.size() < shown_limit) {
        commands_.push_back(error_command(result));
    } else {
        ++not_shown_;
    }
}

void GithubAnnotations::on_run_end(const RunTally& /*tally*/,
                                   std::chrono::nanoseconds /*run_time*/) {
    for (const std::string& command : commands_) {
        write_plain(channel_, command);
    }
    // Without a leading "::" the runner takes this line as ordinary log text, not as a further
    // command.
    if (not_shown_ != 0) {
        write_plain(channel_, "note: " + std::to_string(not_shown_) +
                                  (not_shown_ == 1 ? " more failed test" : " more failed tests") +
                                  " not annotated (GitHub shows " + std::to_string(shown_limit) +
                                  " per step)\n");
    }
}

}  // namespace flatland::harness::detail
