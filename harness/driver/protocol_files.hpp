#pragma once

// The files of the test protocol that Bazel sets up: the shard status file, touched to say
// that this program shards, and the premature-exit file, which exists from start to a normal
// end, so that a runner can tell a process that died from one that failed.

#include <optional>
#include <string>

namespace flatland::harness::detail {

// Creates the shard status file (TEST_SHARD_STATUS_FILE) or updates its time, when there is
// one. Throws IoError.
void touch_shard_status_file(const std::optional<std::string>& path);

// Creates the premature-exit file (TEST_PREMATURE_EXIT_FILE), when there is one, and removes it
// at a normal end. A relative path is taken from the current directory at creation.
class PrematureExitFile {
  public:
    // Throws IoError when the file cannot be created.
    explicit PrematureExitFile(const std::optional<std::string>& path);
    PrematureExitFile(const PrematureExitFile&) = delete;
    PrematureExitFile& operator=(const PrematureExitFile&) = delete;
    // Left in place on purpose: only a normal end removes the file.
    ~PrematureExitFile() = default;

    void remove_at_normal_end() noexcept;

  private:
    std::optional<std::string> path_;
};

}  // namespace flatland::harness::detail
