/*
 * Lists a folder for browsing and marks which entries lead to folders, asking the file system
 * about any entry whose kind the listing left unknown, so that links are followed to their
 * targets.
 */
#include "core/folder_entries.h"

#include "core/paths.h"
#include "os/folders.h"
#include "os/identity.h"

namespace qm {

Result<std::vector<FolderEntry>> list_folder_entries(const std::filesystem::path& folder) {
    Result<std::vector<os::DirectoryEntry>> listed = os::list_directory_entries(folder);
    if (!listed) return fail("Cannot list " + path_text(folder) + ": " + listed.error());
    std::vector<FolderEntry> entries;
    entries.reserve(listed->size());
    for (os::DirectoryEntry& entry : *listed) {
        bool is_folder = entry.kind == os::EntryKind::directory;
        if (entry.kind == os::EntryKind::unknown) {
            // A link, or a file system that does not say: where it leads tells.
            const Result<os::FileInfo> info = os::metadata(folder / entry.name);
            // An entry whose target cannot be read counts as not a folder.
            is_folder = info && info->is_directory;
        }
        entries.push_back(FolderEntry{std::move(entry.name), is_folder});
    }
    return entries;
}

}  // namespace qm
