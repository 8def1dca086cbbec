#pragma once
// The backup manager's rows, kept between frames: the backup folder's listing and the count
// of saves of each row drawn. The folder is listed again when the manager opens, after this
// program made a backup or restored one, and when the folder's modification time changes;
// a row is counted again when its own folder's modification time changes, which is looked
// at no more than twice a second. So a frame costs one metadata call for the folder and a
// few for the rows in view, whatever the number of backups.
// In the window these calls run on the lister's thread (app/backup_lister.h): a frame asks,
// and the answers fill the rows in a later frame. Without a lister they run at once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// A folder's modification time as seen when it was read, and when that was (nanoseconds
// since 1970-01-01 UTC, the clock file times use).
struct FolderStamp {
    std::optional<std::int64_t> modified;  // none: the folder could not be inspected
    std::int64_t read_at = 0;
    bool operator==(const FolderStamp&) const = default;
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

class BackupLister;

// Is the listing of `folder` the rows show (`known`; none: there is none) still current? A
// listing made for an earlier `generation` of the rows is dropped when it comes.
struct ListingQuestion {
    std::filesystem::path folder;
    std::optional<FolderStamp> known;
    std::uint64_t generation = 0;
};

// Is the count of `row`'s backup (`known`; none: not counted yet) still current?
struct CountQuestion {
    std::size_t row = 0;
    std::filesystem::path backup;
    std::optional<BackupRowCount> known;
    std::uint64_t generation = 0;
};

struct BackupRows {
    std::filesystem::path folder;                       // the backup folder listed
    std::vector<std::filesystem::path> backups;         // newest first
    std::vector<std::optional<BackupRowCount>> counts;  // by row, as rows are drawn
    std::optional<FolderStamp> listed;                  // none: list at the next look
    // Counts up whenever the rows change or go out of date, so an answer to a question
    // about earlier rows is dropped.
    std::uint64_t generation = 0;
    // With a lister: when the folder's time was last looked at, and the questions of the
    // frame being drawn, handed to the lister by backup_rows_drawn().
    std::shared_ptr<BackupLister> lister;
    std::int64_t folder_looked_at = 0;
    std::optional<ListingQuestion> listing_question;
    std::vector<CountQuestion> count_questions;
    // How often the folder was listed and a row counted (tests count them).
    std::uint64_t listings = 0;
    std::uint64_t countings = 0;
};

// The next look lists the folder again (the manager opened, a backup was made or restored).
void backup_rows_changed(BackupRows& rows);
// The backups of `folder`, newest first, listed again when out of date. With a lister, the
// rows as far as its answers go: empty until the first listing came.
const std::vector<std::filesystem::path>& current_backups(BackupRows& rows,
                                                          const std::filesystem::path& folder,
                                                          std::int64_t now);
// Whether the rows are the listing of `folder` (with a lister, not before its answer).
bool backups_listed(const BackupRows& rows, const std::filesystem::path& folder);
// The number of saves in row `index` of the last current_backups(), counted again when that
// backup's folder changed (looked at once per row_check_interval_ns); with a lister, none
// until its first count came. 0 past the last row.
std::optional<std::size_t> current_row_saves(BackupRows& rows, std::size_t index, std::int64_t now);
// The frame has drawn the rows: hands what it asked about to the lister, replacing what it
// has not taken up yet (a closed manager asks nothing). Nothing without a lister.
void backup_rows_drawn(BackupRows& rows);
// The window is going: the lister goes, leaving a call stuck in the file system behind.
void stop_backup_lister(BackupRows& rows);

// The wall clock in nanoseconds since 1970-01-01 UTC.
std::int64_t wall_clock_ns();

}  // namespace qm
