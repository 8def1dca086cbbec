#pragma once
// The backup manager's rows, kept between frames: the backup folder's listing and the count
// of saves of each row drawn. The folder is listed again when the manager opens, after this
// program made a backup or restored one, and when the folder's modification time changes;
// a row is counted again when its own folder's modification time changes, which is looked
// at no more than twice a second. So a frame costs one metadata call for the folder and a
// few for the rows in view, whatever the number of backups.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace qm {

// A folder's modification time as seen when it was read, and when that was (nanoseconds
// since 1970-01-01 UTC, the clock file times use).
struct FolderStamp {
    std::optional<std::int64_t> modified;  // none: the folder could not be inspected
    std::int64_t read_at = 0;
};

// File systems keep modification times in ticks as coarse as 2 s (FAT): a change in the
// same tick as a reading leaves the time as it was. A reading this close to the folder's
// last change is confirmed by one more once the tick is surely over.
inline constexpr std::int64_t file_time_tick_ns = 2'000'000'000;

// Whether what was read at `stamp` still holds now that the folder's modification time reads
// `modified` at `now`.
bool stamp_holds(const FolderStamp& stamp, std::optional<std::int64_t> modified, std::int64_t now);

// How long a row's count stands before its folder's time is looked at again.
inline constexpr std::int64_t row_check_interval_ns = 500'000'000;

struct BackupRowCount {
    std::size_t saves = 0;
    FolderStamp stamp;           // the backup's folder when counted
    std::int64_t looked_at = 0;  // when its time was last looked at
};

struct BackupRows {
    std::filesystem::path folder;                       // the backup folder listed
    std::vector<std::filesystem::path> backups;         // newest first
    std::vector<std::optional<BackupRowCount>> counts;  // by row, as rows are drawn
    std::optional<FolderStamp> listed;                  // none: list at the next look
    // How often the folder was listed and a row counted (tests count them).
    std::uint64_t listings = 0;
    std::uint64_t countings = 0;
};

// The next look lists the folder again (the manager opened, a backup was made or restored).
void backup_rows_changed(BackupRows& rows);
// The backups of `folder`, newest first, listed again when out of date.
const std::vector<std::filesystem::path>& current_backups(BackupRows& rows,
                                                          const std::filesystem::path& folder,
                                                          std::int64_t now);
// The number of saves in row `index` of the last current_backups(), counted again when that
// backup's folder changed (looked at once per row_check_interval_ns).
std::size_t current_row_saves(BackupRows& rows, std::size_t index, std::int64_t now);

// The wall clock in nanoseconds since 1970-01-01 UTC.
std::int64_t wall_clock_ns();

}  // namespace qm
