#pragma once

// A file that readers only ever see whole: its content goes to a temporary file beside it
// ("<path>.<process id>.tmp", in the same directory, so that renaming is atomic), which is then
// renamed over it.
//
// The temporary file is created when the object is, before the run, and kept open until the
// content is written: a report that cannot be written is known before the run rather than after
// it, and what a test does to the process meanwhile (changing the current directory, closing or
// redirecting standard output, using up the descriptors it may open) cannot keep the report from
// being written. The descriptor is above standard input, output and error, so that writes meant
// for those never reach it, and closed on exec; both paths are absolute. Should a test close the
// descriptor anyway, the temporary file is opened again by its path when the content is written.

#include <sys/types.h>

#include <atomic>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace flatland::harness::detail {

// "<path>.<process id>.tmp".
std::string temporary_path_for(const std::string& path);

class ReplacedFile {
  public:
    // Creates the temporary file beside `path` (relative paths are taken from the current
    // directory). Throws IoError when it cannot.
    explicit ReplacedFile(const std::string& path);
    // Removes the temporary file, unless the content went to the path.
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Writes the pieces, one after another, from the temporary file's start and renames it over
    // the path. On failure the temporary file is removed and IoError thrown; the path is then
    // left as it was. The content is written once: a later call throws IoError (EALREADY).
    void replace(std::span<const std::string_view> pieces);
    void replace(std::initializer_list<std::string_view> pieces);

    // replace() in two steps, for a signal handler: async-signal-safe. begin_replacing() claims
    // the file and returns the descriptor to write the content to, at the file's start; or -1
    // with errno set when the content is being or has been written already (EALREADY), or when
    // the file cannot be opened again. finish_replacing() closes it and renames it over the path
    // when `write_error` is 0, or removes it; returns 0 or the errno of what failed.
    int begin_replacing() noexcept;
    int finish_replacing(int write_error) noexcept;

    const std::string& path() const noexcept { return path_; }
    const std::string& temporary_path() const noexcept { return temporary_path_; }

  private:
    // Whether descriptor_ still refers to the temporary file: a test may have closed it and
    // opened something else under its number.
    bool descriptor_is_ours() const noexcept;

    std::string path_;
    std::string temporary_path_;
    int descriptor_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    int writing_descriptor_ = -1;
    std::atomic<bool> claimed_{false};
    bool finished_ = false;
};

}  // namespace flatland::harness::detail
