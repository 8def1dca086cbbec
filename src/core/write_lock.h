#pragma once
// Keeps two Quillmere windows from writing one file at the same time: a writer holds the
// lock of its target from creating the temporary file until the rename. The lock files lie
// in this user's lock folder, never in the save folder.
#include <chrono>
#include <filesystem>
#include <string>

#include "core/result.h"
#include "os/held_folder.h"
#include "os/identity.h"
#include "os/locks.h"

namespace qm {

// How long a writer waits for another one: a write takes milliseconds, so a lock held longer
// belongs to a window that is stuck or writing something huge.
inline constexpr std::chrono::milliseconds write_patience{3000};

// Waits up to `patience` while another writer holds `name` of the held folder, then fails with
// "{target} is being written by another Quillmere window", where {target} is `shown` (the
// path the user gave, when the file is where its link leads).
Result<os::FileLock> lock_for_writing(const os::HeldFolder& folder,
                                      const std::filesystem::path& name,
                                      const std::filesystem::path& shown,
                                      std::chrono::milliseconds patience = write_patience);
// The same for a file named by its path.
Result<os::FileLock> lock_for_writing(const std::filesystem::path& file,
                                      const std::filesystem::path& shown);

// The lock file of a target: named after the identity of the target's folder and the
// target's name, so every spelling of one file shares it.
Result<std::filesystem::path> lock_file_for(const os::FileIdentity& folder,
                                            const std::filesystem::path& name);
Result<std::filesystem::path> lock_file_for(const std::filesystem::path& target);

}  // namespace qm
