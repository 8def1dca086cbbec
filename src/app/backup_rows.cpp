#include "app/backup_rows.h"

#include <chrono>

#include "core/backups.h"
#include "os/identity.h"

namespace qm {
namespace {

std::optional<std::int64_t> modified_time(const std::filesystem::path& folder) {
    const Result<os::FileInfo> info = os::metadata(folder);
    if (!info) return std::nullopt;
    return info->last_write_ns;
}

}  // namespace

bool stamp_holds(const FolderStamp& stamp, std::optional<std::int64_t> modified, std::int64_t now) {
    if (modified != stamp.modified) return false;
    if (!modified) return true;
    // Read within a tick of the last change: a second change in that tick would not show.
    const bool close_to_change = stamp.read_at - *modified < file_time_tick_ns;
    return !close_to_change || now - *modified < file_time_tick_ns;
}

void backup_rows_changed(BackupRows& rows) {
    rows.listed.reset();
}

const std::vector<std::filesystem::path>& current_backups(BackupRows& rows,
                                                          const std::filesystem::path& folder,
                                                          std::int64_t now) {
    const std::optional<std::int64_t> modified = modified_time(folder);
    if (rows.listed && rows.folder == folder && stamp_holds(*rows.listed, modified, now)) {
        return rows.backups;
    }
    rows.folder = folder;
    rows.backups = list_backups(folder);
    rows.counts.assign(rows.backups.size(), std::nullopt);
    rows.listed = FolderStamp{modified, now};
    ++rows.listings;
    return rows.backups;
}

std::size_t current_row_saves(BackupRows& rows, std::size_t index, std::int64_t now) {
    if (index >= rows.backups.size()) return 0;
    const std::filesystem::path& backup = rows.backups[index];
    std::optional<BackupRowCount>& count = rows.counts[index];
    if (count && now - count->looked_at < row_check_interval_ns) return count->saves;
    const std::optional<std::int64_t> modified = modified_time(backup);
    if (!count || !stamp_holds(count->stamp, modified, now)) {
        count = BackupRowCount{count_backup_saves(backup), FolderStamp{modified, now}, now};
        ++rows.countings;
    }
    count->looked_at = now;
    return count->saves;
}

std::int64_t wall_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace qm
