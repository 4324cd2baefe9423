#pragma once

// Helpers of the console tests: compiling terminfo sources with tic, an environment given as a
// map, and an output that records what a channel writes.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_output.hpp"
#include "console/environment_lookup.hpp"
#include "support/process.hpp"

namespace flatland::testing {

// Compiles terminfo source text into the database directory `directory` (tic -o) and returns
// the path of the entry file tic wrote for `name`. Fails the calling test through an
// exception when tic reports an error.
std::filesystem::path compile_terminfo(const std::filesystem::path& directory,
                                       std::string_view name, std::string_view source);

std::vector<unsigned char> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// Variables that are not in the map are unset.
class FakeEnvironment {
  public:
    explicit FakeEnvironment(std::map<std::string, std::string> variables)
        : variables_(std::move(variables)) {}

    harness::detail::EnvironmentLookup lookup() const;

  private:
    std::map<std::string, std::string> variables_;
};

// Records what a channel writes, and where it flushes.
class RecordingOutput final : public harness::detail::ConsoleOutput {
  public:
    struct Log {
        std::string bytes;   // everything written
        std::string events;  // the same with a '|' at every flush
        bool fail_writes = false;
        bool fail_flushes = false;
    };

    RecordingOutput(Log& log, bool terminal) : log_(log), terminal_(terminal) {}

    bool is_terminal() const override { return terminal_; }
    void write(std::string_view bytes) override;
    void flush() override;

  private:
    Log& log_;
    bool terminal_;
};

}  // namespace flatland::testing
