/*
 * Implements the helpers the console tests share. Terminfo sources go through a short-lived source
 * file and the tic program to an entry on disk, whose bytes the tests can load, patch and store
 * again. The fake environment and the recording output stand in for the process environment and
 * standard output, and the output's log also carries the switches that make writes and flushes
 * fail.
 */
#include "console_test_support.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "io_error.hpp"
#include "support/process.hpp"

namespace flatland::testing {

std::filesystem::path compile_terminfo(const std::filesystem::path& directory,
                                       std::string_view name, std::string_view source) {
    const auto tic = find_program("tic");
    if (!tic) {
        throw std::runtime_error("tic is not installed");
    }
    std::filesystem::create_directories(directory);
    const auto source_path = directory / (std::string(name) + ".src");
    {
        // The inner scope closes the file, so that its text is written out before tic reads it.
        std::ofstream file(source_path);
        file << source;
    }
    ProcessSpec spec;
    spec.program = *tic;
    spec.args = {"-o", directory.string(), source_path.string()};
    const auto result = run_process(spec);
    std::filesystem::remove(source_path);
    // For the name "tst" this is directory/t/tst; the name must not be empty.
    const auto entry = directory / std::string(1, name.front()) / std::string(name);
    if (result.exit_code != 0 || !std::filesystem::exists(entry)) {
        throw std::runtime_error("tic failed for " + std::string(name) + ": " + result.err);
    }
    return entry;
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

harness::detail::EnvironmentLookup FakeEnvironment::lookup() const {
    // Captures this object and returns pointers into its map, so the environment must outlive both
    // the lookup and the strings it returned.
    return [this](const char* name) -> const char* {
        const auto found = variables_.find(name);
        return found == variables_.end() ? nullptr : found->second.c_str();
    };
}

void RecordingOutput::write(std::string_view bytes) {
    // Thrown before anything is recorded, so a failed write leaves the log as it was.
    if (log_.fail_writes) {
        throw harness::detail::IoError::from_errno(ENOSPC);
    }
    log_.bytes += bytes;
    log_.events += bytes;
}

void RecordingOutput::flush() {
    if (log_.fail_flushes) {
        throw harness::detail::IoError::from_errno(ENOSPC);
    }
    // Writing "a", flushing and writing "b" gives bytes "ab" and events "a|b".
    log_.events += '|';
}

}  // namespace flatland::testing
