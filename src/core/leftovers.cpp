#include "core/leftovers.h"

#include <chrono>

#include "core/backups.h"
#include "core/paths.h"
#include "core/safe_write.h"
#include "core/save_names.h"
#include "core/write_lock.h"
#include "os/held_folder.h"

namespace qm {
namespace {

constexpr std::size_t named_limit = 5;

// Removes `name` from the folder when it is a regular file and the lock of `owner` (the file
// it is the temporary file of) can be had at once: no window is writing it.
bool remove_if_free(const os::HeldFolder& folder, const std::filesystem::path& name,
                    const std::filesystem::path& owner) {
    const Result<os::EntryStatus> status = os::entry_status(folder, name);
    if (!status || status->type != os::EntryType::file) return false;
    Result<os::FileLock> lock =
        lock_for_writing(folder, owner, folder.path() / owner, std::chrono::milliseconds(0));
    return lock && os::remove_in(folder, name).ok();
}

void remove_save_temporaries(const std::filesystem::path& save_folder,
                             std::vector<std::filesystem::path>& removed) {
    Result<os::HeldFolder> folder = os::hold_folder(save_folder);
    if (!folder) return;
    Result<std::vector<os::DirectoryEntry>> entries = os::list_held(*folder);
    if (!entries) return;
    // Every temporary name a save of this folder could have, and the save it belongs to.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> temporaries;
    for (const os::DirectoryEntry& entry : *entries) {
        const std::filesystem::path& name = entry.name;
        const std::string text = path_text(name);
        if (text.size() > 4 && text.ends_with(".tmp")) {
            const std::filesystem::path owner = path_from_text(text.substr(0, text.size() - 4));
            if (counts_as_save(owner)) temporaries.emplace_back(name, owner);
        } else if (counts_as_save(name) &&
                   temp_path_for(name) != std::filesystem::path(text + ".tmp")) {
            temporaries.emplace_back(temp_path_for(name), name);  // a long name's own
        }
    }
    for (const auto& [temp, owner] : temporaries) {
        if (remove_if_free(*folder, temp, owner)) removed.push_back(temp);
    }
}

// The part files of backups, unless a backup is being made in the folder now (its maker
// holds the lock of the folder's part files).
void remove_backup_parts(const std::filesystem::path& backup_folder,
                         std::vector<std::filesystem::path>& removed) {
    Result<os::HeldFolder> backups = os::hold_folder(backup_folder);
    if (!backups) return;
    Result<os::FileLock> lock = lock_for_writing(
        *backups, backup_part_name, backup_folder / backup_part_name, std::chrono::milliseconds(0));
    if (!lock) return;
    for (const std::filesystem::path& backup : list_backups(backup_folder)) {
        Result<os::HeldFolder> folder = os::hold_folder(backup);
        if (!folder) continue;
        const Result<os::EntryStatus> status = os::entry_status(*folder, backup_part_name);
        if (status && status->type == os::EntryType::file &&
            os::remove_in(*folder, backup_part_name)) {
            removed.push_back(backup.filename() / backup_part_name);
        }
    }
}

}  // namespace

std::vector<std::filesystem::path> remove_leftovers(const std::filesystem::path& save_folder,
                                                    const std::filesystem::path& backup_folder) {
    std::vector<std::filesystem::path> removed;
    remove_save_temporaries(save_folder, removed);
    remove_backup_parts(backup_folder, removed);
    return removed;
}

std::string leftovers_text(const std::vector<std::filesystem::path>& removed) {
    if (removed.empty()) return {};
    std::string text = "Removed " + std::to_string(removed.size()) +
                       (removed.size() == 1 ? " file" : " files") +
                       " left by an interrupted write or backup: ";
    for (std::size_t i = 0; i < removed.size() && i < named_limit; ++i) {
        text += (i == 0 ? "" : ", ") + path_text(removed[i]);
    }
    if (removed.size() > named_limit) {
        text += " and " + std::to_string(removed.size() - named_limit) + " more";
    }
    return text + ".";
}

}  // namespace qm
