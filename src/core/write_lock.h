#pragma once
// Keeps two Quillmere windows from writing one file at the same time: a writer holds the
// lock of its target from creating the temporary file until the rename. The lock files lie
// in this user's lock folder, never in the save folder.
#include <filesystem>

#include "core/result.h"
#include "os/locks.h"

namespace qm {

// Waits briefly while another writer holds the file, then fails with "{target} is being
// written by another Quillmere window", where {target} is `shown` (the path the user gave,
// when `file` is where its link leads).
Result<os::FileLock> lock_for_writing(const std::filesystem::path& file,
                                            const std::filesystem::path& shown);

// The lock file of a target: named after the identity of the target's folder and the
// target's name, so every spelling of one file shares it.
Result<std::filesystem::path> lock_file_for(const std::filesystem::path& target);

}  // namespace qm
