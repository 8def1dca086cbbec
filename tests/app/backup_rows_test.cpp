// The backup manager's rows kept between frames: listed again only when out of date or when
// the folder's modification time changed, counted again only when a backup changed.
#include "app/backup_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/backups.h"
#include "app/write.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t second = 1'000'000'000;
std::vector<std::string> names(const std::vector<fs::path>& backups) {
    std::vector<std::string> out;
    for (const fs::path& backup : backups) out.push_back(path_text(backup.filename()));
    return out;
}

TEST(BackupRows, ListsOnlyWhenOutOfDateOrTheFolderChanged) {
    TempDir dir;
    dir.write("backups/20240101_000000_manual/Save1.ini", "x");
    dir.write("backups/20240102_000000_manual/Save1.ini", "x");
    const fs::path folder = dir.path() / "backups";
    set_time_long_ago(folder);
    const std::int64_t now = wall_clock_ns();
    BackupRows rows;

    EXPECT_EQ(names(current_backups(rows, folder, now)),
              (std::vector<std::string>{"20240102_000000_manual", "20240101_000000_manual"}));
    for (int frame = 1; frame <= 5; ++frame) current_backups(rows, folder, now + frame * second);
    EXPECT_EQ(rows.listings, 1u);

    // Another program adds a backup: the folder's modification time changes.
    dir.write("backups/20240103_000000_manual/Save1.ini", "x");
    set_time_long_ago(folder, 10);  // as a time the change left long ago
    EXPECT_EQ(names(current_backups(rows, folder, wall_clock_ns())).at(0),
              "20240103_000000_manual");
    EXPECT_EQ(rows.listings, 2u);

    // A change that left the time as it was shows only when this program says the folder
    // changed.
    fs::remove_all(folder / "20240101_000000_manual");
    set_time_long_ago(folder, 10);
    EXPECT_EQ(current_backups(rows, folder, wall_clock_ns()).size(), 3u);
    EXPECT_EQ(rows.listings, 2u);
    backup_rows_changed(rows);
    EXPECT_EQ(current_backups(rows, folder, wall_clock_ns()).size(), 2u);
    EXPECT_EQ(rows.listings, 3u);

    // Another folder; a missing one, then created.
    const fs::path missing = dir.path() / "missing";
    EXPECT_TRUE(current_backups(rows, missing, wall_clock_ns()).empty());
    EXPECT_TRUE(current_backups(rows, missing, wall_clock_ns()).empty());
    EXPECT_EQ(rows.listings, 4u);
    dir.write("missing/20240104_000000_manual/Save1.ini", "x");
    EXPECT_EQ(current_backups(rows, missing, wall_clock_ns()).size(), 1u);
    EXPECT_EQ(rows.listings, 5u);
}

// File times can be as coarse as 2 s: a listing made within a tick of the folder's last
// change is taken once more when that tick is over, then no more.
TEST(BackupRows, AListingCloseToAChangeIsConfirmedOnceTheTickIsOver) {
    TempDir dir;
    dir.write("backups/20240101_000000_manual/Save1.ini", "x");
    const fs::path folder = dir.path() / "backups";
    const std::int64_t changed = set_time_long_ago(folder);
    BackupRows rows;
    current_backups(rows, folder, changed + second / 2);
    current_backups(rows, folder, changed + second);
    EXPECT_EQ(rows.listings, 1u);
    current_backups(rows, folder, changed + file_time_tick_ns);
    EXPECT_EQ(rows.listings, 2u);
    current_backups(rows, folder, changed + 3 * second);
    current_backups(rows, folder, changed + 60 * second);
    EXPECT_EQ(rows.listings, 2u);

    EXPECT_TRUE(stamp_holds(FolderStamp{std::nullopt, 0}, std::nullopt, 5 * second));
    EXPECT_FALSE(stamp_holds(FolderStamp{std::nullopt, 0}, changed, changed + 5 * second));
    EXPECT_FALSE(stamp_holds(FolderStamp{changed, changed + 5 * second}, std::nullopt,
                             changed + 6 * second));
    EXPECT_FALSE(
        stamp_holds(FolderStamp{changed, changed + 5 * second}, changed + 1, changed + 6 * second));
}

TEST(BackupRows, RowsAreCountedWhenDrawnAndAgainWhenTheirBackupChanged) {
    TempDir dir;
    dir.write("backups/20240101_000000_manual/Save1.ini", "x");
    dir.write("backups/20240101_000000_manual/notes.txt", "x");
    dir.write("backups/20240102_000000_manual/Save1.ini", "x");
    const fs::path folder = dir.path() / "backups";
    set_time_long_ago(folder / "20240101_000000_manual");
    set_time_long_ago(folder / "20240102_000000_manual");
    set_time_long_ago(folder);
    const std::int64_t now = wall_clock_ns();
    BackupRows rows;
    current_backups(rows, folder, now);
    EXPECT_EQ(rows.countings, 0u);  // nothing drawn yet
    for (int frame = 0; frame < 3; ++frame) {
        const std::int64_t at = now + frame * second;
        EXPECT_EQ(current_row_saves(rows, 0, at), 1u);
        EXPECT_EQ(current_row_saves(rows, 1, at), 1u);  // notes.txt is not counted
    }
    EXPECT_EQ(rows.countings, 2u);
    EXPECT_EQ(current_row_saves(rows, 2, now), 0u);  // past the end

    // Another program adds a save to a backup: its folder's time changes. The count follows
    // once the row's time is looked at again.
    dir.write("backups/20240101_000000_manual/Save3.ini", "x");
    set_time_long_ago(folder / "20240101_000000_manual", 10);
    EXPECT_EQ(current_row_saves(rows, 1, now + 2 * second + row_check_interval_ns / 2), 1u);
    EXPECT_EQ(current_row_saves(rows, 1, now + 3 * second), 2u);
    EXPECT_EQ(current_row_saves(rows, 0, now + 3 * second), 1u);
    EXPECT_EQ(rows.countings, 3u);
}

// What this program does to the backup folder makes the next look list it again, even when
// the folder's time does not show it.
using ManagerRows = SaveFolderTest;

TEST_F(ManagerRows, OwnBackupsRestoresAndWritesMakeTheManagerListAgain) {
    open_backup_manager(state);
    EXPECT_TRUE(current_backups(state.backup_rows, backups, wall_clock_ns()).empty());
    const auto look = [&] {
        EXPECT_FALSE(state.backup_rows.listed);
        return names(current_backups(state.backup_rows, backups, wall_clock_ns()));
    };

    back_up_now(state);
    std::vector<std::string> listed = look();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].ends_with("_manual"));

    state.folder_text = path_text(dir.path() / "missing");  // fails, and leaves nothing
    back_up_now(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(look().size(), 1u);
    state.folder_text = path_text(saves);

    restore_confirmed(state, *restore_request(state, backups / listed[0]));
    ASSERT_EQ(look().size(), 2u);

    state.gold_input = "+1";
    state.new_file_name = "Save7.ini";
    write_action(state);
    ASSERT_TRUE(fs::exists(saves / "Save7.ini"));
    listed = look();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(
        std::count_if(listed.begin(), listed.end(),
                      [](const std::string& name) { return name.ends_with("_before-write"); }),
        1);

    open_backup_manager(state);
    look();
    EXPECT_EQ(state.backup_rows.listings, 6u);
}

}  // namespace
}  // namespace qm::test
