#pragma once
// What a run of the program that was killed part-way leaves behind, found and removed at the
// next start: its temporary files in the save folder ("{save}.tmp", or "qm-{hash}.tmp" for a
// save whose name is too long for that) and the part file "copying.tmp" of a backup. Only the
// program's own names are touched, only regular files, and only when no window is writing them
// now (the write lock of the save, or of the backup's part file, is free).
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

// The leftovers removed, each as the save folder's or the backup folder's relative name.
std::vector<std::filesystem::path> remove_leftovers(const std::filesystem::path& save_folder,
                                                    const std::filesystem::path& backup_folder);

// "Removed 2 files left by an interrupted write or backup: Save9.ini.tmp, …"; empty for none.
std::string leftovers_text(const std::vector<std::filesystem::path>& removed);

}  // namespace qm
