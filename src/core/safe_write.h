#pragma once
// The only way an edited save reaches the disk: render, temporary file beside the target,
// flush, read-back check of every override, then one rename over the target.
#include <filesystem>
#include <functional>

#include "core/result.h"
#include "core/save_document.h"

namespace qm {

struct SafeWriteOptions {
    bool flush = true;  // flush the temporary file (and the folder) to stable storage
    // Told how much of the write is done, from 0 to 1, as each step begins (render, temporary
    // file, read-back check, rename). For showing progress; it cannot stop the write.
    std::function<void(float done)> progress = {};
};

Status safe_write(const SaveDocument& doc, const std::filesystem::path& target,
                  bool allow_overwrite, SafeWriteOptions options = {});

// The temporary file used for a target: the target's file name with ".tmp" appended.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

}  // namespace qm
