// What the player reads before a restore: the question's lines, the manager's summary, and the
// status after a restore whose files changed after the question.
#include "app/restore_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/backup_summary.h"
#include "app/backups.h"
#include "app/confirmations.h"
#include "core/backups.h"
#include "core/paths.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each test works on the fixture's save folder: back_up_and_select makes and selects a backup,
// then ask returns the restore question, or null.
class RestorePreview : public SaveFolderTest {
  protected:
    // A manual backup of the folder as it is now, selected in the manager.
    fs::path back_up_and_select() {
        back_up_now(state);
        // The first entry of the listing is taken as the backup just made.
        const fs::path made = list_backups(backups).at(0);
        state.show_backups = true;
        // Only the file name is kept as the selection, not the full path.
        state.selected_backup = made.filename();
        return made;
    }
    const PendingRestore* ask() {
        request_restore(state, list_backups(backups));
        // Null when request_restore asked nothing; get_if also gives null when the pending
        // question is of another kind.
        if (!state.pending_confirm) return nullptr;
        return std::get_if<PendingRestore>(&*state.pending_confirm);
    }
};

TEST_F(RestorePreview, TheQuestionListsEveryKindOfLineFileByFile) {
    SaveSpec team;  // the backup: four characters richer than what the folder will hold
    team.gold = 20000;
    team.characters.assign(4, CharacterSpec{});
    for (CharacterSpec& character : team.characters) character.level = 9;
    team.storage = Records().number(321).number(321).repeat(0, 518);
    dir.write("saves/Save1.ini", save_text(team));
    // Save9.ini is removed after the backup, so it shows as "will be added"; settings.ini goes
    // from "volume=3\n" (9 bytes) to "volume=10\n" (10 bytes), hence "10 → 9 bytes".
    dir.write("saves/Save9.ini", save_text(SaveSpec{}));
    dir.write("saves/settings.ini", "volume=3\n");
    state.item_catalogue = {{"Sword", 321}};
    const fs::path backup = back_up_and_select();

    SaveSpec now = team;  // what the player has since done
    now.gold = 12500;
    now.characters.assign(4, CharacterSpec{});
    // Stat index 5 is MAG; the backup holds 5 there, so this character's line reads "MAG 12.25→5"
    // before the level change.
    now.characters[3].stats[5] = 12.25;  // MAG
    now.storage = Records().repeat(0, 520);
    dir.write("saves/Save1.ini", save_text(now));
    fs::remove(saves / "Save9.ini");
    dir.write("saves/settings.ini", "volume=10\n");

    const PendingRestore* asked = ask();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->backup, backup);
    ASSERT_TRUE(asked->comparison);
    // Each changed file gets a header and indented lines, added and unreadable files one line
    // each, and unchanged files are gathered into one final line.
    EXPECT_EQ(asked->change_lines,
              (Lines{"Save1.ini:", "  Gold: 12500 \u2192 20000", "  Irving (Knight): Lv 5\u21929",
                     "  Garrick (Knight): Lv 5\u21929", "  Alden (Knight): Lv 5\u21929",
                     "  Maren (Knight): MAG 12.25\u21925, Lv 5\u21929",
                     "  Add 2 \u00d7 Sword (id 321)", "Save9.ini: will be added",
                     "settings.ini: differs (10 \u2192 9 bytes; neither reads as a save: Not a "
                     "valid Dark Deity save (missing [Characters] section))",
                     "Save2.ini: unchanged"}));
    // The counts come from the lines above: four characters, gold and two items in Save1.ini,
    // Save9.ini added, settings.ini unreadable.
    EXPECT_EQ(restore_summary(*asked->comparison),
              "4 characters, gold, 2 items differ; 1 file added; 1 file unreadable");
}

TEST_F(RestorePreview, ARestoreThatChangesNothingSaysSo) {
    back_up_and_select();
    const PendingRestore* asked = ask();
    ASSERT_TRUE(asked && asked->comparison);
    // With nothing changed, every file ends up on the single "unchanged" line.
    EXPECT_EQ(asked->change_lines, (Lines{"Save1.ini, Save2.ini: unchanged"}));
    EXPECT_EQ(restore_summary(*asked->comparison), "nothing differs");
    EXPECT_EQ(selected_backup_summary(state), "Compared with the current files: nothing differs");

    // An empty backup, and one whose folder the restore cannot read.
    fs::create_directories(backups / "20000101_000000_manual");
    // A backup folder with only source.txt, which names the save folder, holds no saves, so the
    // question says nothing would change.
    state.selected_backup = fs::path("20000101_000000_manual");
    dir.write("backups/20000101_000000_manual/source.txt", path_text(saves));
    ASSERT_TRUE((asked = ask()));
    EXPECT_EQ(asked->change_lines, (Lines{"The backup holds no saves: nothing would change."}));
    // Pointing source.txt at a missing folder leaves no comparison; the failure text takes its
    // place, both in the question and in the manager's summary.
    dir.write("backups/20000101_000000_manual/source.txt", path_text(dir.path() / "gone"));
    ASSERT_TRUE((asked = ask()));
    EXPECT_FALSE(asked->comparison);
    EXPECT_TRUE(
        asked->comparison_failure.starts_with("Cannot read " + path_text(dir.path() / "gone")))
        << asked->comparison_failure;
    EXPECT_TRUE(selected_backup_summary(state).starts_with("Cannot compare: Cannot read " +
                                                           path_text(dir.path() / "gone")));
}

TEST_F(RestorePreview, SummariesCountWhatDiffers) {
    // Builds one file's comparison from its counts; the default single line makes it count as
    // showing something, and an empty list with nothing counted reads as "other data".
    const auto file = [](FileChange change, std::size_t characters, bool gold, std::uint64_t items,
                         bool unshown, Lines lines = {"a line"}) {
        FileComparison compared;
        compared.change = change;
        compared.difference = {std::move(lines), gold, characters, items, unshown};
        return compared;
    };
    const struct {
        std::vector<FileComparison> files;
        const char* summary;
    } cases[] = {
        {{file(FileChange::changed, 1, false, 0, false)}, "1 character differs"},
        {{file(FileChange::changed, 0, true, 0, false)}, "gold differs"},
        {{file(FileChange::changed, 0, false, 1, false)}, "1 item differs"},
        {{file(FileChange::changed, 2, false, 0, false),
          file(FileChange::changed, 1, true, 0, false)},
         "3 characters, gold differ"},
        {{file(FileChange::changed, 0, false, 0, false, {})}, "other data differs"},
        {{file(FileChange::changed, 1, false, 0, true)}, "1 character, other data differ"},
        {{file(FileChange::added, 0, false, 0, false), file(FileChange::added, 0, false, 0, false),
          file(FileChange::not_restored, 0, false, 0, false)},
         "2 files added; 1 file not restored"},
        {{file(FileChange::unchanged, 0, false, 0, false, {})}, "nothing differs"},
    };
    // Each case is summed in a fresh comparison, so no counts carry over from the case before.
    for (const auto& c : cases) {
        RestoreComparison comparison;
        comparison.files = c.files;
        EXPECT_EQ(restore_summary(comparison), c.summary);
    }
    EXPECT_EQ(changed_since_note({"Save2.ini", "battlesave.ini"}),
              "Save2.ini, battlesave.ini had changed since the question was asked.");
    // No changed files give an empty note, so nothing is added to the status.
    EXPECT_EQ(changed_since_note({}), "");
}

TEST_F(RestorePreview, ARestoreSaysWhichFilesChangedAfterTheQuestion) {
    const fs::path manual = back_up_and_select();
    ASSERT_TRUE(ask());
    confirm_pending(state);  // nothing changed meanwhile
    EXPECT_TRUE(state.status.starts_with("Restored into ")) << state.status;
    EXPECT_FALSE(state.status.ends_with("asked.")) << state.status;

    state.show_backups = true;
    state.selected_backup = manual.filename();
    ASSERT_TRUE(ask());
    dir.write("saves/Save2.ini", save_with(2, 1));  // the game saved meanwhile
    confirm_pending(state);
    EXPECT_TRUE(state.status.ends_with(". Save2.ini had changed since the question was asked."))
        << state.status;
    // The restore still writes the backup's bytes, the game's newer save notwithstanding; only the
    // status tells of it.
    EXPECT_EQ(read_bytes(saves / "Save2.ini"), read_bytes(manual / "Save2.ini"));  // as asked
}

TEST_F(RestorePreview, TheManagersSummaryFollowsTheSelectionAndTheFiles) {
    // Before any backup is selected, the summary asks for a selection.
    EXPECT_EQ(selected_backup_summary(state),
              "Select a backup to see what restoring it would change.");
    back_up_and_select();
    EXPECT_EQ(selected_backup_summary(state), "Compared with the current files: nothing differs");
    const fs::path selected = *state.selected_backup;
    dir.write("saves/Save1.ini", save_with(3, 99));
    // Files changed by others are not watched; the manager compares again when it opens, and
    // after a write, backup or restore of this program.
    EXPECT_EQ(selected_backup_summary(state), "Compared with the current files: nothing differs");
    // Opening the manager compares again; the same backup is then selected again so the summary
    // below is about it.
    open_backup_manager(state);
    state.selected_backup = selected;
    EXPECT_EQ(selected_backup_summary(state), "Compared with the current files: gold differs");
    dir.write("saves/Save1.ini", save_with(4, 99));
    // A new backup of this program compares again too, while the older backup stays selected, so
    // the Save1.ini written just before shows up as differences.
    back_up_now(state);
    EXPECT_EQ(selected_backup_summary(state),
              "Compared with the current files: 1 character, gold, other data differ");
}

}  // namespace
}  // namespace qm::test
