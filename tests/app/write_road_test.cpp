// The whole road of an edit on copies of the demo saves: load, edit, preview, write as a new
// file, reload, overwrite, restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/actions.h"
#include "app/backups.h"
#include "app/change_form.h"
#include "app/items.h"
#include "app/load.h"
#include "app/preview.h"
#include "app/save_lists.h"
#include "app/write.h"
#include "core/backups.h"
#include "core/paths.h"
#include "core/restore.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The demo saves are only read: the test copies their .ini files into a temporary folder and works
// on the copies.
const fs::path demo_folder = fs::path(QUILLMERE_SOURCE_DIR) / "examples" / "saves";

// Builds one expected preview line for a STR change, with stats[1] as the STR column; a row named
// A of class B with STR 40 and str_after 50 gives "A (B): STR 40→50".
std::string stat_line(const RosterRow& row, std::int64_t str_after) {
    return row.name + " (" + row.class_name + "): STR " + std::to_string(row.stats[1]) + "\u2192" +
           std::to_string(str_after);
}

TEST(WriteRoad, DemoSaveEditedWrittenReloadedAndRestored) {
    TempDir dir;
    const fs::path saves = dir.path() / "saves";
    fs::create_directories(saves);
    for (const auto& entry : fs::directory_iterator(demo_folder)) {
        if (entry.path().extension() == ".ini")
            fs::copy_file(entry.path(), saves / entry.path().filename());
    }
    // Filename-to-bytes map of the untouched copies; later checks compare the folder and the
    // backups against it.
    const auto original = SaveFolder::snapshot(saves);
    ASSERT_EQ(original.size(), 3u);

    AppState state;
    state.folder_text = path_text(saves);
    state.backup_dir = dir.path() / "backups";
    int game_checks = 0;
    // The running check counts its calls and answers not running; the default save folder below is
    // another folder, so the write never needs to ask and the count is expected to stay 0.
    state.env.game_is_running = [&] { return ++game_checks, false; };
    state.env.default_save_folder = [&] { return dir.path() / "elsewhere"; };
    // Maps the item name to id 321, which the preview shows after the name.
    state.item_catalogue = {{"Demo Potion", 321}};
    refresh_save_lists(state);
    state.selected_save = "Save1.ini";

    load_selected_save(state);
    ASSERT_FALSE(state.popup) << state.popup->body;
    ASSERT_EQ(state.roster_rows.size(), 31u);
    EXPECT_EQ(state.status, "Loaded Save1.ini: 12500 gold, 31 characters. Nothing changed yet.");
    const std::vector<RosterRow> before_rows = state.roster_rows;
    // Rows 0 and 2 get +10 STR below and are expected to read exactly their old STR plus 10; the
    // test stops here if the demo data starts either of them at 90 or more.
    ASSERT_LT(before_rows[0].stats[1], 90);
    ASSERT_LT(before_rows[2].stats[1], 90);

    // One edit set for both selected rows: a relative +10 to STR, +10000 gold and two Demo
    // Potions; perform_add_item moves the chosen item and quantity into pending_items.
    state.selected_indices = {0, 2};
    state.stat_inputs[1] = "+10";  // STR
    state.gold_input = "+10000";
    state.item_choice = "Demo Potion";
    state.quantity_input = "2";
    perform_add_item(state);
    ASSERT_EQ(state.pending_items.size(), 1u);

    preview_changes(state);
    ASSERT_FALSE(state.popup) << state.popup->body;
    // Four lines in form order: gold 12500 + 10000 = 22500, the two STR lines, then the queued
    // item; the status counts the same four.
    const std::string expected_lines =
        "Gold: 12500 \u2192 22500\n" + stat_line(before_rows[0], before_rows[0].stats[1] + 10) +
        "\n" + stat_line(before_rows[2], before_rows[2].stats[1] + 10) +
        "\nAdd 2 \u00D7 Demo Potion (id 321)";
    EXPECT_EQ(state.preview_text, expected_lines);
    EXPECT_EQ(state.status, "Preview: 4 change(s). Nothing written yet.");
    EXPECT_TRUE(
        SaveFolder::same_files(SaveFolder::snapshot(saves), original));  // a preview writes nothing

    // Save7.ini does not exist yet, so the write goes through without a confirmation and ends in a
    // Done popup.
    state.save_as_new = true;
    state.new_file_name = "Save7.ini";
    write_action(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done") << state.popup->body;
    EXPECT_EQ(state.preview_text, "Written to Save7.ini:\n" + expected_lines);
    EXPECT_TRUE(state.pending_items.empty());
    EXPECT_EQ(game_checks, 0);

    // Only the edited values changed; everything else is byte for byte the source.
    const std::string source_bytes = original.at("Save1.ini");
    const std::string written = read_bytes(saves / "Save7.ini");
    // changed_values lists the (section, key) pairs whose values differ: the gold under Game Data
    // 0, the two edited characters, and one Storage entry for the potion.
    EXPECT_EQ(changed_values(source_bytes, written),
              (std::set<std::pair<std::string, std::string>>{
                  {"Game Data", "0"}, {"Characters", "0"}, {"Characters", "2"}, {"Storage", "1"}}));
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), source_bytes));

    // The before-write backup holds every .ini of the folder and where they came from.
    std::vector<fs::path> made = list_backups(state.backup_dir);
    // Exactly one backup, taken before the write and so before Save7.ini existed; besides the
    // copies it holds source.txt with the folder's path text.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].filename().string().ends_with("_before-write"));
    auto backed_up = original;
    backed_up["source.txt"] = path_text(saves);
    EXPECT_TRUE(SaveFolder::same_files(SaveFolder::snapshot(made[0]), backed_up));

    // Reloaded, the roster shows the new values.
    state.popup.reset();
    // The Done popup was cleared first so the reload's ASSERT_FALSE sees only a popup the reload
    // raises itself.
    state.selected_save = "Save7.ini";
    load_selected_save(state);
    ASSERT_FALSE(state.popup);
    EXPECT_EQ(state.status, "Loaded Save7.ini: 22500 gold, 31 characters. Nothing changed yet.");
    // Only STR of rows 0 and 2 moved; every other stat and each level matches the first load.
    for (std::size_t i = 0; i < 31; ++i) {
        RosterRow expected = before_rows[i];
        if (i == 0 || i == 2) expected.stats[1] += 10;
        EXPECT_EQ(state.roster_rows[i].stats, expected.stats) << i;
        EXPECT_EQ(state.roster_rows[i].level, expected.level) << i;
    }

    // Overwrite Save1.ini through the confirmation, then restore the backup made before it.
    state.selected_save = "Save1.ini";
    // The reload keeps the typed inputs, but the selection is set again and the item queued again,
    // so this edit set matches the first write.
    load_selected_save(state);
    state.selected_indices = {0, 2};
    perform_add_item(state);  // the first write emptied the queue
    state.save_as_new = false;
    write_action(state);
    ASSERT_TRUE(state.pending_confirm);
    // Taken after the question is asked and before it is answered, so it holds Save7.ini and the
    // original Save1.ini.
    const auto before_overwrite = SaveFolder::snapshot(saves);
    perform_frame_action(state, action::AnswerYes{});
    // The same edits on the same source bytes give exactly the bytes of Save7.ini.
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), written));  // same edits, same bytes
    made = list_backups(state.backup_dir);
    ASSERT_EQ(made.size(), 2u);
    // The second write's backup is the one that already holds Save7.ini.
    const auto second = std::find_if(made.begin(), made.end(), [](const fs::path& backup) {
        return fs::exists(backup / "Save7.ini");
    });
    ASSERT_NE(second, made.end());
    const fs::path before_second_write = *second;
    ASSERT_TRUE(fs::exists(before_second_write / "Save7.ini"));

    // Restoring goes through request_restore and a second confirmation; afterwards the folder must
    // equal the snapshot from before the overwrite and the backup view closes.
    state.show_backups = true;
    state.selected_backup = before_second_write.filename();
    request_restore(state, made);
    ASSERT_TRUE(state.pending_confirm);
    perform_frame_action(state, action::AnswerYes{});
    ASSERT_FALSE(state.popup && state.popup->title == "Restore failed") << state.popup->body;
    EXPECT_TRUE(SaveFolder::same_files(SaveFolder::snapshot(saves), before_overwrite));
    EXPECT_FALSE(state.show_backups);

    // A restore makes its own before-restore backup, so there are now three; that one holds the
    // overwritten Save1.ini, equal to the written bytes, and the status names it.
    made = list_backups(state.backup_dir);
    ASSERT_EQ(made.size(), 3u);
    const auto restore_backup_it = std::find_if(made.begin(), made.end(), [](const fs::path& p) {
        return p.filename().string().ends_with("_before-restore");
    });
    ASSERT_NE(restore_backup_it, made.end());
    EXPECT_TRUE(same_bytes(read_bytes(*restore_backup_it / "Save1.ini"), written));
    EXPECT_EQ(state.status, "Restored into " + path_text(saves) +
                                ". The previous state is saved in " +
                                path_text(restore_backup_it->filename()));
}

}  // namespace
}  // namespace qm::test
