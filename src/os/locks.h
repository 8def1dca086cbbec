#pragma once
// Lock files that keep two programs from writing the same save at once (locks_posix.cpp,
// locks_windows.cpp). Failures carry {reason} as made by error_reason() (os/errors.h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/result.h"

namespace qm::os {

// An exclusive advisory lock on a lock file (flock, LockFileEx), released when dropped. On
// POSIX the lock file is removed on release, while still locked, so lock files do not pile
// up; a taker checks that the file it locked is still the one at the path.
class FileLock {
  public:
    FileLock() = default;
    FileLock(std::intptr_t handle, std::filesystem::path path)
        : handle_(handle), path_(std::move(path)) {}
    FileLock(FileLock&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
        other.handle_ = -1;
    }
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = other.handle_;
            path_ = std::move(other.path_);
            other.handle_ = -1;
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

  private:
    void release() noexcept;
    std::intptr_t handle_ = -1;
    std::filesystem::path path_;
};
// Takes the lock of the lock file at `path` (made when missing) without waiting: nothing
// when someone else holds it.
Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);
// This user's folder for lock files, made when missing: in the run-time folder when there is
// one, else in the temporary folder, else (when another user took its name there first) in
// this user's own cache or local application data folder; never a folder that another user
// could change, and never through a link.
Result<std::filesystem::path> lock_folder();

}  // namespace qm::os
