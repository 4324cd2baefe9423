/*
 * Writes results and listed entries to a file that stays open for the object's lifetime. Each
 * public writer builds its whole line, line feed included, and hands it to the private write,
 * which turns a failed write into an IoError.
 */
#include "report/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "descriptor_write.hpp"
#include "io_error.hpp"
#include "report/bench_figures_text.hpp"
#include "report/report_text.hpp"

namespace flatland::harness::detail {

std::string log_result_word(const TestOutcome& outcome) {
    switch (outcome.kind) {
        case TestOutcome::Ok:
            return "ok";
        case TestOutcome::Failed:
            return "failed";
        case TestOutcome::FailedWithMessage:
            return "failed: " + outcome.message;
        case TestOutcome::Ignored:
            return "ignored";
        case TestOutcome::AllowedFailure:
            return "failed (allowed)";
        case TestOutcome::Benchmark:
            return bench_figures_text(outcome.figures);
        case TestOutcome::TimeLimitExceeded:
            return "failed (time limit exceeded)";
    }
    // Reached only for a value outside the listed kinds, as each case returns.
    return "failed";
}

std::string_view entry_kind(const TestDescriptor& test) {
    return test.is_benchmark() ? "benchmark" : "test";
}

// The mode is narrowed by the process's umask, and O_CLOEXEC keeps the descriptor from programs
// started with exec.
LogFile::LogFile(const std::string& path)
    : descriptor_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    // A constructor that throws gets no destructor call, so the destructor never closes a negative
    // descriptor.
    if (descriptor_ < 0) {
        throw IoError::from_errno(errno);
    }
}

LogFile::~LogFile() {
    ::close(descriptor_);
}

void LogFile::on_test_result(const FinishedTest& result, const RunTally& /*tally*/) {
    std::string line = log_result_word(result.outcome);
    line += ' ';
    line += result.descriptor.name;
    if (result.duration) {
        line += time_text(*result.duration);
    }
    line += '\n';
    write(line);
}

void LogFile::write_listed(const TestDescriptor& test) {
    std::string line(entry_kind(test));
    line += ' ';
    line += test.name;
    line += '\n';
    write(line);
}

void LogFile::write(std::string_view text) {
    // The error number comes from the return value, with 0 for success, so errno is not consulted
    // here.
    if (const int error = write_all(descriptor_, text); error != 0) {
        throw IoError::from_errno(error);
    }
}

}  // namespace flatland::harness::detail
