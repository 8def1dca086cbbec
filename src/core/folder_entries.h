#pragma once
// A folder's entries for browsing (the in-window chooser): each name and whether it leads to
// a folder, links followed.
#include <filesystem>
#include <vector>

#include "core/result.h"

namespace qm {

struct FolderEntry {
    std::filesystem::path name;
    bool folder = false;
};

// Fails with "Cannot list {folder}: {reason}" when the folder cannot be listed whole.
Result<std::vector<FolderEntry>> list_folder_entries(const std::filesystem::path& folder);

}  // namespace qm
