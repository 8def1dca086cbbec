#pragma once
// The only way an edited save reaches the disk: rendered into a temporary file beside the
// target, flush, read-back check (core/read_back.h), then one rename over the target; every
// step in the one folder held from the start (os/held_folder.h). Memory: the document, and
// the read-back's chunk; the rendered text is never built whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/result.h"
#include "core/save_document.h"
#include "os/held_folder.h"

namespace qm {

struct SafeWriteOptions {
    bool flush = true;  // flush the temporary file (and the folder) to stable storage
    // Told how much of the write is done, from 0 to 1, as each step begins (the lock,
    // temporary file, read-back check, rename) and as each megabyte of the temporary file is
    // written and read back. For showing progress; it cannot stop the write.
    std::function<void(float done)> progress = {};
};

// What the player should know about a write that succeeded: the other names (hard links)
// of the file it replaced keep the old content.
struct WrittenFile {
    std::uint64_t other_names = 0;
};

// Writes `doc` to `name` in the held folder. Nothing is renamed unless the folder (and, for a
// save that is a link, the folder of the file it leads to) is still where it was found:
// "{folder} changed while writing; nothing was written." otherwise. Every failure removes the
// temporary file.
Result<WrittenFile> safe_write_in(const SaveDocument& doc, const os::HeldFolder& folder,
                                  const std::filesystem::path& name, bool allow_overwrite,
                                  const SafeWriteOptions& options);
// safe_write_in the target's folder, held for the write.
Status safe_write(const SaveDocument& doc, const std::filesystem::path& target,
                  bool allow_overwrite, SafeWriteOptions options = {});

// The temporary file used for a target: the target's file name with ".tmp" appended.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// "{name} has {n} other names; they keep the old content." (one: "…1 other name; it keeps
// …"); empty for none.
std::string other_names_note(const std::filesystem::path& name, std::uint64_t other_names);

}  // namespace qm
