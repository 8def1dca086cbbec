// "Back up now", restore requests and confirmed restores, on real temporary folders.
#include <algorithm>
#include <string>
#include <vector>

#include "app/backups.h"
#include "app/confirmations.h"
#include "core/backups.h"
#include "core/paths.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

using BackupActions = SaveFolderTest;

TEST_F(BackupActions, BackUpNowNamesTheNewBackupOrReportsTheFailure) {
    back_up_now(state);
    const std::vector<fs::path> made = list_backups(backups);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].filename().string().ends_with("_manual"));
    EXPECT_EQ(state.status, "Backed up to " + path_text(made[0]));
    EXPECT_TRUE(same_bytes(read_bytes(made[0] / "Save2.ini"), read_bytes(saves / "Save2.ini")));
    EXPECT_FALSE(state.popup);
    EXPECT_EQ(game_checks, 0);  // a backup never asks about the game

    state.folder_text = path_text(dir.path() / "missing");
    back_up_now(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Backup failed");
    EXPECT_TRUE(state.popup->body.starts_with("Cannot read " + path_text(dir.path() / "missing")))
        << state.popup->body;
    EXPECT_EQ(state.status, "Backed up to " + path_text(made[0]));
}

TEST_F(BackupActions, OpeningTheManagerStartsWithoutSelection) {
    state.selected_backup = fs::path("20240105_134501_manual");
    open_backup_manager(state);
    EXPECT_TRUE(state.show_backups);
    EXPECT_FALSE(state.selected_backup);
}

TEST_F(BackupActions, RestoreSelectedAsksOnlyForARowThatExists) {
    back_up_now(state);
    const std::vector<fs::path> rows = list_backups(backups);
    request_restore(state, rows);  // nothing selected
    EXPECT_FALSE(state.pending_confirm);
    state.selected_backup = fs::path("20240105_134501_manual");  // no such backup
    request_restore(state, rows);
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_FALSE(state.selected_backup);
    state.selected_backup = rows[0].filename();
    request_restore(state, rows);
    ASSERT_TRUE(state.pending_confirm);
    const auto& restore = std::get<PendingRestore>(*state.pending_confirm);
    EXPECT_EQ(restore.backup, rows[0]);
    EXPECT_EQ(restore.target, saves);  // the folder the backup recorded
    EXPECT_EQ(restore_question(restore), "Restore the save files from:\n" +
                                             path_text(rows[0].filename()) + "\ninto " +
                                             path_text(saves) +
                                             "?\n\nThe CURRENT state is backed up first, so "
                                             "you can undo this.");
    EXPECT_EQ(backup_row_text(rows[0], 2), path_text(rows[0].filename()) + "   (2 files)");
    EXPECT_EQ(backup_row_text(rows[0], 1), path_text(rows[0].filename()) + "   (1 files)");
}

TEST_F(BackupActions, ConfirmedRestoreBringsFilesBackAndCanBeUndone) {
    back_up_now(state);
    const fs::path manual = list_backups(backups).at(0);
    const auto original = snapshot(saves);
    dir.write("saves/Save1.ini", "changed since");
    fs::remove(saves / "Save2.ini");
    dir.write("saves/Save4.ini", "not in the backup");
    refresh_save_lists(state);
    const auto changed = snapshot(saves);
    state.show_backups = true;

    restore_confirmed(state, *restore_request(state, manual));
    EXPECT_FALSE(state.popup);
    auto expected = original;
    expected["Save4.ini"] = "not in the backup";  // a restore never deletes
    EXPECT_TRUE(SaveFolder::same_files(snapshot(saves), expected));
    EXPECT_FALSE(state.show_backups);
    EXPECT_NE(std::find(state.save_files.begin(), state.save_files.end(), "Save2.ini"),
              state.save_files.end());

    const std::vector<fs::path> all = list_backups(backups);
    ASSERT_EQ(all.size(), 2u);
    const fs::path previous =
        all[0].filename().string().ends_with("_before-restore") ? all[0] : all[1];
    ASSERT_TRUE(previous.filename().string().ends_with("_before-restore"));
    EXPECT_EQ(state.status, "Restored into " + path_text(saves) +
                                ". The previous state is saved in " +
                                path_text(previous.filename()));
    EXPECT_TRUE(same_bytes(read_bytes(previous / "Save1.ini"), "changed since"));

    // Undo with the before-restore backup: what was there comes back; Save2.ini, restored
    // meanwhile, stays because a restore never deletes.
    restore_confirmed(state, *restore_request(state, previous));
    auto undone = changed;
    undone["Save2.ini"] = original.at("Save2.ini");
    EXPECT_TRUE(SaveFolder::same_files(snapshot(saves), undone));
}

// A backup without its record goes where the question said: the Folder field's folder at
// the time of asking, even when the field names another folder by the time of "Restore".
TEST_F(BackupActions, RestoreGoesIntoTheFolderTheQuestionNamed) {
    dir.write("backups/20240105_134501_manual/Save1.ini", "old");
    const PendingRestore asked = *restore_request(state, backups / "20240105_134501_manual");
    EXPECT_EQ(asked.target, saves);
    EXPECT_TRUE(restore_question(asked).find("\ninto " + path_text(saves) + "?\n") !=
                std::string::npos);
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    state.folder_text = path_text(other);
    restore_confirmed(state, asked);
    EXPECT_FALSE(state.popup);
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), "old");
    EXPECT_TRUE(fs::is_empty(other));
}

// The folder the question named is the folder restored into and the one the game check looks
// at: a record rewritten after the question changes neither.
TEST_F(BackupActions, ARecordRewrittenAfterTheQuestionChangesNothing) {
    back_up_now(state);
    const fs::path backup = list_backups(backups).at(0);
    const auto original = snapshot(saves);
    dir.write("saves/Save1.ini", "changed since");
    const PendingRestore asked = *restore_request(state, backup);
    ASSERT_EQ(asked.target, saves);
    dir.write("other/Save1.ini", "another player's");
    write_bytes(backup / "source.txt", path_text(dir.path() / "other"));

    game_folder = saves;
    game_running = true;
    restore_confirmed(state, asked);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->body, "Quit the game before restoring.");
    state.popup.reset();

    game_running = false;
    restore_confirmed(state, asked);
    EXPECT_FALSE(state.popup) << state.popup->body;
    EXPECT_TRUE(SaveFolder::same_files(snapshot(saves), original));
    EXPECT_EQ(read_bytes(dir.path() / "other" / "Save1.ini"), "another player's");
}

TEST_F(BackupActions, FailedRestoreKeepsTheManagerOpenAndTheStatus) {
    dir.write("backups/20240105_134501_manual/Save1.ini", "old");
    dir.write("backups/20240105_134501_manual/source.txt", path_text(dir.path() / "gone"));
    state.show_backups = true;
    state.status = "Loaded";
    restore_confirmed(state, *restore_request(state, backups / "20240105_134501_manual"));
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Restore failed");
    EXPECT_TRUE(state.popup->body.starts_with("Cannot read " + path_text(dir.path() / "gone")))
        << state.popup->body;
    EXPECT_TRUE(state.show_backups);
    EXPECT_EQ(state.status, "Loaded");
}

TEST_F(BackupActions, GameRunningRefusesRestoreIntoTheGamesFolderHoweverItIsNamed) {
    back_up_now(state);  // records the save folder in source.txt
    const fs::path backup = list_backups(backups).at(0);
    dir.write("saves/Save1.ini", "changed since");
    const fs::path other = dir.path() / "other";
    dir.write("other/Save1.ini", "in another folder");
    const auto expect_refused = [&](int checks) {
        EXPECT_EQ(game_checks, checks);
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "Game is running");
        EXPECT_EQ(state.popup->body, "Quit the game before restoring.");
        EXPECT_EQ(list_backups(backups).size(), 1u);  // no before-restore backup
        EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), "changed since"));
        state.popup.reset();
    };

    game_folder = saves;
    game_running = true;
    restore_confirmed(state, *restore_request(state, backup));
    expect_refused(1);

    // The Folder field names another folder, but the backup goes back into the game's.
    state.folder_text = path_text(other);
    restore_confirmed(state, *restore_request(state, backup));
    expect_refused(2);

    // The Folder field names the game's folder by another spelling.
#ifdef _WIN32
    std::string spelled = path_text(saves);
    std::transform(spelled.begin(), spelled.end(), spelled.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    state.folder_text = spelled;
#else
    fs::create_directory_symlink(saves, dir.path() / "link");
    state.folder_text = path_text(dir.path() / "link");
#endif
    restore_confirmed(state, *restore_request(state, dir.path() / "no such backup"));
    expect_refused(3);

    // Neither the Folder field nor the backup's folder is the game's: no task list is taken.
    state.folder_text = path_text(other);
    back_up_now(state);
    const fs::path other_backup = list_backups(backups).at(0);
    dir.write("other/Save1.ini", "changed in the other folder");
    restore_confirmed(state, *restore_request(state, other_backup));
    EXPECT_EQ(game_checks, 3);
    EXPECT_FALSE(state.popup);
    EXPECT_TRUE(same_bytes(read_bytes(other / "Save1.ini"), "in another folder"));
}

// Whatever a backup copies comes back: saves whose ".ini" is not in lower case are listed,
// edited and backed up, so they are counted and restored too.
TEST_F(BackupActions, SavesOfAnyLetterCaseAreCountedAndRestored) {
    dir.write("saves/SAVE9.INI", save_with(2, 9));
    dir.write("saves/Save3.Ini", save_with(2, 3));
    refresh_save_lists(state);
    back_up_now(state);
    const fs::path manual = list_backups(backups).at(0);
    EXPECT_EQ(backup_row_text(manual, count_backup_saves(manual)),
              path_text(manual.filename()) + "   (4 files)");
    const auto original = snapshot(saves);
    dir.write("saves/SAVE9.INI", "changed since");
    dir.write("saves/Save3.Ini", "changed since");

    restore_confirmed(state, *restore_request(state, manual));

    EXPECT_FALSE(state.popup);
    EXPECT_TRUE(SaveFolder::same_files(snapshot(saves), original));
}

// A restore that cannot bring back every save says which and why, and keeps the manager open
// so that the before-restore backup can undo it.
TEST_F(BackupActions, IncompleteRestoreNamesWhatItCouldNotRestore) {
    const fs::path backup = backups / "20240105_134501_manual";
    const std::string old_save = save_with(2, 1);
    dir.write("backups/20240105_134501_manual/Save1.ini", old_save);
    dir.write("backups/20240105_134501_manual/source.txt", path_text(saves));
    fs::create_directories(backup / "battlesave.ini");
    state.show_backups = true;

    restore_confirmed(state, *restore_request(state, backup));

    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Restore incomplete");
    const std::vector<fs::path> all = list_backups(backups);
    ASSERT_EQ(all.size(), 2u);
    const std::string previous = path_text(all[0].filename());
    ASSERT_TRUE(previous.ends_with("_before-restore")) << previous;
    EXPECT_EQ(state.popup->body,
              "Restored 1 of 2 files. battlesave.ini: not a regular file\n\nThe previous state "
              "is saved in " +
                  previous + ".");
    EXPECT_EQ(state.status, "Restored 1 of 2 files into " + path_text(saves) +
                                ". The previous state is saved in " + previous);
    EXPECT_TRUE(state.show_backups);
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), old_save));
}

// A backup whose record is no full path is refused before any question; one whose record is
// huge asks a question of bounded size.
TEST_F(BackupActions, RestoreRequestRefusesARelativeRecordAndBoundsWhatItShows) {
    dir.write("backups/20240105_134501_manual/Save1.ini", "old");
    dir.write("backups/20240105_134501_manual/source.txt", "saves");
    const std::vector<fs::path> rows = list_backups(backups);
    state.selected_backup = rows[0].filename();
    request_restore(state, rows);
    EXPECT_FALSE(state.pending_confirm);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Cannot restore");
    EXPECT_TRUE(state.popup->body.starts_with(
        "Cannot restore 20240105_134501_manual: its source.txt names the folder \"saves\""))
        << state.popup->body;
    state.popup.reset();

    // 20 MB of path: read no further than a path can go, and the fallback is asked about.
    std::string huge = path_text(dir.path() / "x");
    huge.append(20u << 20, 'x');
    dir.write("backups/20240105_134501_manual/source.txt", huge);
    request_restore(state, rows);
    ASSERT_TRUE(state.pending_confirm);
    EXPECT_EQ(std::get<PendingRestore>(*state.pending_confirm).target, saves);
    EXPECT_LT(restore_question(std::get<PendingRestore>(*state.pending_confirm)).size(), 2000u);

    // A long real path is shown with its beginning and end.
    const PendingRestore long_target{rows[0], dir.path() / std::string(3000, 'y') / "end"};
    const std::string question = restore_question(long_target);
    EXPECT_LT(question.size(), 2000u);
    EXPECT_NE(question.find("y\xE2\x80\xA6y"), std::string::npos);
    EXPECT_NE(question.find("end?\n"), std::string::npos) << question;
}

// The selection is a backup, not a row: a backup another window adds above it does not move
// "Restore selected" onto the newer one, and a selected backup that is gone is no longer
// selected.
TEST_F(BackupActions, TheSelectionStaysWithItsBackupWhileRowsMove) {
    dir.write("backups/20240105_134501_manual/Save1.ini", save_with(2, 1));
    dir.write("backups/20240105_134501_manual/source.txt", path_text(saves));
    open_backup_manager(state);
    state.selected_backup = list_backups(backups).at(0).filename();

    dir.write("backups/20990101_000000_manual/Save1.ini", save_with(2, 99));
    dir.write("backups/20990101_000000_manual/source.txt", path_text(saves));
    std::vector<fs::path> rows = list_backups(backups);
    ASSERT_EQ(rows.at(0).filename(), "20990101_000000_manual");
    request_restore(state, rows);
    ASSERT_TRUE(state.pending_confirm);
    EXPECT_EQ(std::get<PendingRestore>(*state.pending_confirm).backup,
              backups / "20240105_134501_manual");
    state.pending_confirm.reset();

    fs::remove_all(backups / "20240105_134501_manual");
    rows = list_backups(backups);
    request_restore(state, rows);
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_FALSE(state.selected_backup);
}

TEST_F(BackupActions, OpenFolderCreatesTheFolderThenShowsIt) {
    open_backup_folder(state);
    EXPECT_TRUE(fs::is_directory(backups));
    EXPECT_EQ(opened, std::vector<fs::path>{backups});

    dir.write("blocker", "x");  // a folder that cannot be made: still shown, nothing reported
    state.backup_dir = dir.path() / "blocker" / "b";
    open_backup_folder(state);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_FALSE(state.popup);
}

}  // namespace
}  // namespace qm::test
