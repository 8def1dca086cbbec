// The items block, the write controls and the floating "Confirm", "Manage backups" and
// "Restore backup" windows in the real frame, driven by simulated clicks.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/backups.h"
#include "app/confirmations.h"
#include "app/items.h"
#include "app/load.h"
#include "core/backups.h"
#include "core/paths.h"
#include "headless_ui.h"
#include "support/save_folder_fixture.h"
#include "ui/frame.h"
#include "ui/panels.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Draws only the items panel and returns its text, so a test can read the block without the rest
// of the frame; any action the panel reports is dropped.
std::string items_block_text(AppState& state) {
    return rendered_text([&] {
        FrameAction ignored;
        show_items_panel(state, ignored);
    });
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// HeadlessUi::window can still return a window that was not submitted in the last frame, so the
// Active check makes a closed window read as null.
ImGuiWindow* window_named(const char* name) {
    ImGuiWindow* window = HeadlessUi::window(name);
    // Only a window drawn in the last frame counts.
    return window && window->Active ? window : nullptr;
}

// A fixed, centred window without close button, as both confirmations are.
void expect_fixed_and_centred(const char* name) {
    ImGuiWindow* window = window_named(name);
    ASSERT_TRUE(window) << name;
    const ImGuiWindowFlags fixed =
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
    // The mask keeps only the three bits, so the check passes whatever other flags the window has,
    // as long as all three are set.
    EXPECT_EQ(window->Flags & fixed, fixed);
    EXPECT_FALSE(window->HasCloseButton);
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    // The window's centre must lie within one pixel of the viewport's centre on each axis.
    EXPECT_NEAR(window->Pos.x + window->Size.x / 2, centre.x, 1.0f);
    EXPECT_NEAR(window->Pos.y + window->Size.y / 2, centre.y, 1.0f);
}

// The fixture provides the state, dir, saves and backups used below; every test starts with the
// selected save already loaded.
class WindowsInFrame : public SaveFolderTest {
  protected:
    HeadlessUi ui;

    void SetUp() override {
        load_selected_save(state);
        // Two frames before any test clicks, so the panels are drawn and their items can be found.
        ui.frames(state, 2);
    }
};

TEST_F(WindowsInFrame, ItemsBlockQueuesAndRemovesRows) {
    // With an empty catalogue the block shows only the separator and the folder notice.
    EXPECT_EQ(items_block_text(state),
              "--------------------------------\n"  // the separator line
              "Add items:\nGame folder not found: item features are off. [ Game folder\u2026 ]");
    ui.frame(state);
    // ui.find records the nonfatal failure "no widget 'Add'" when nothing matches, so expecting
    // that failure proves the button is not drawn.
    EXPECT_NONFATAL_FAILURE(ui.find("Add"), "no widget 'Add'");

    // Catalogue entries are a name and a number; a non-empty catalogue turns on the chooser, the
    // quantity stepper and Add.
    state.item_catalogue = {{"Potion", 321}, {"Sword", 330}};
    ui.frame(state);
    EXPECT_TRUE(contains(items_block_text(state),
                         "Add items:\nChoose an item\u2026\nQty: { 1 } [ \u2212 ] [ + ] [ Add ]"));
    ui.frame(state);
    // Opening the drop-down creates its list window, which the next click looks in under
    // "##Combo".
    ui.click(state, "##item_choice", "##edit_panel");
    ui.frame(state);  // the opened list settles its size
    ui.click(state, "Sword", "##Combo");
    EXPECT_EQ(state.item_choice, "Sword");
    // The first Add uses the default quantity 1 shown as "{ 1 }"; the second uses 3, so there are
    // two Sword rows.
    ui.click(state, "Add", "##edit_panel");
    state.quantity_input = "3";
    ui.click(state, "Add", "##edit_panel");
    ASSERT_EQ(state.pending_items.size(), 2u);
    const std::string text = items_block_text(state);
    EXPECT_TRUE(contains(text, "Sword")) << text;  // the drop-down's face
    EXPECT_TRUE(contains(text, "1 \u00D7 Sword [ remove ]")) << text;
    EXPECT_TRUE(contains(text, "3 \u00D7 Sword [ remove ]")) << text;

    ui.frame(state);
    // ui.click hits the first "remove" found, which is the 1 × Sword row, so the 3 × row is the
    // one left.
    ui.click(state, "remove", "##edit_panel");  // the first row
    ASSERT_EQ(state.pending_items.size(), 1u);
    EXPECT_EQ(state.pending_items[0].quantity, 3u);

    // A quantity of 0 adds no row; a popup titled "Quantity" appears instead.
    state.quantity_input = "0";
    ui.click(state, "Add", "##edit_panel");
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Quantity");
}

TEST_F(WindowsInFrame, WriteAsksInTheConfirmWindowUntilAnswered) {
    state.gold_input = "+1";
    // Save2.ini already exists in the save folder, so WRITE asks before writing.
    state.new_file_name = "Save2.ini";  // exists: WRITE asks
    // Snapshot of the folder, used to prove that nothing is written while the question waits or
    // after Cancel.
    const auto before = snapshot(dir.path());
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(state.pending_confirm);
    // Three frames with no answer: the question is not dropped by redrawing.
    ui.frames(state, 3);  // unanswered, it stays
    const std::string text = window_text([&] {
        FrameAction ignored;
        show_confirm_window(state, ignored);
    });
    // "+1" is relative to the loaded gold, so 12500 becomes 12501.
    EXPECT_TRUE(contains(text,
                         "Save2.ini already exists. Overwrite it? (a backup is made first)\n"
                         "Gold: 12500 \u2192 12501\n[ Continue ] [ Cancel ]"))
        << text;
    ASSERT_TRUE(state.pending_confirm);
    expect_fixed_and_centred("Confirm");
    EXPECT_TRUE(same_files(snapshot(dir.path()), before));

    ui.click(state, "Cancel", "Confirm");
    EXPECT_FALSE(state.pending_confirm);
    // Cancel clears the question at once; the window is gone after the next frame.
    ui.frame(state);
    EXPECT_FALSE(window_named("Confirm"));
    EXPECT_TRUE(same_files(snapshot(dir.path()), before));

    ui.click(state, "WRITE", "##change_panel");
    // Asking again and answering Continue writes the file, which then reads 12501 gold.
    ui.click(state, "Continue", "Confirm");
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_EQ(gold_of(saves / "Save2.ini"), 12501);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
}

TEST_F(WindowsInFrame, OverwriteRadioAndNameDropDownSetTheWriteMode) {
    // The radio button clears save_as_new, so WRITE targets the source file Save1.ini and asks
    // about it.
    ui.click(state, "Overwrite the source file (with backup)", "##change_panel");
    EXPECT_FALSE(state.save_as_new);
    state.gold_input = "+1";
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(window_named("Confirm"));
    // std::get throws if the waiting question is not a PendingWrite, which fails the test.
    EXPECT_EQ(std::get<PendingWrite>(*state.pending_confirm).message,
              "Overwrite the source file Save1.ini? A backup is made automatically first.");
    ui.click(state, "Cancel", "Confirm");

    ui.click(state, "Save as NEW file (safe, recommended):", "##change_panel");
    EXPECT_TRUE(state.save_as_new);
    // At least two suggestions are needed so that index 1 exists; picking it from the list sets
    // new_file_name.
    ASSERT_GE(state.name_suggestions.size(), 2u);
    ui.click(state, "##new_file_choice", "##change_panel");
    ui.frame(state);
    ui.click(state, state.name_suggestions[1], "##Combo");
    EXPECT_EQ(state.new_file_name, state.name_suggestions[1]);
    const ProbedItem* field = ui.find("##new_file_name", "##change_panel");
    ASSERT_TRUE(field);
    // The name field keeps a width of exactly 110 pixels.
    EXPECT_EQ(field->max.x - field->min.x, 110.0f);
}

TEST_F(WindowsInFrame, ManagerListsBackupsAndRestoresTheSelectedOne) {
    // The manager opens from the top panel; with no backups it shows the placeholder text and both
    // buttons.
    ui.click(state, "Manage backups\u2026", "##top_panel");
    ASSERT_TRUE(state.show_backups);
    std::string text = window_text([&] {
        FrameAction ignored;
        show_backups_window(state, ignored);
    });
    EXPECT_TRUE(contains(text, "Backup folder: " + path_text(backups) +
                                   "\n(No backups yet)\nSelect a backup to see what restoring it "
                                   "would change.\n[ Restore selected ] [ Open folder ]"))
        << text;
    ui.frame(state);
    ImGuiWindow* manager = window_named("Manage backups");
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->Size.x, 520.0f);
    EXPECT_TRUE(manager->HasCloseButton);
    // With no backup selected, Restore selected sets no question.
    ui.click(state, "Restore selected", "Manage backups");
    EXPECT_FALSE(state.pending_confirm);

    // Only one backup exists, so at(0) below is this one; its row is the folder name, three spaces
    // and the file count.
    back_up_now(state);  // two saves: "(2 files)"
    ui.frame(state);
    const fs::path backup = list_backups(backups).at(0);
    const std::string row = path_text(backup.filename()) + "   (2 files)";
    ui.click(state, row, "Manage backups");
    EXPECT_EQ(state.selected_backup, backup.filename());
    text = window_text([&] {
        FrameAction ignored;
        show_backups_window(state, ignored);
    });
    EXPECT_TRUE(contains(text,
                         "\nCompared with the current files: nothing differs\n[ Restore "
                         "selected ]"))
        << text;

    // A waiting write question is replaced by the restore question.
    state.gold_input = "+1";
    state.save_as_new = false;
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(window_named("Confirm"));
    // "changed since" is 13 bytes and is not a valid save; this produces the "13 → …" size and the
    // parse note in the question.
    dir.write("saves/Save1.ini", "changed since");
    // The restore question replaces the waiting write question instead of queuing behind it.
    ui.click(state, "Restore selected", "Manage backups");
    ASSERT_TRUE(state.pending_confirm);
    EXPECT_TRUE(std::holds_alternative<PendingRestore>(*state.pending_confirm));
    text = window_text([&] {
        FrameAction ignored;
        show_confirm_window(state, ignored);
    });
    EXPECT_TRUE(contains(text, "Restore the save files from:\n" + path_text(backup.filename()) +
                                   "\ninto " + path_text(saves) +
                                   "?\n\nThe CURRENT state is backed up first, so you can undo "
                                   "this.\nCompared with the files there now:\nSave1.ini: differs "
                                   "(13 \u2192 " +
                                   std::to_string(fs::file_size(backup / "Save1.ini")) +
                                   " bytes; the current file: Not a valid Dark Deity save "
                                   "(missing [Characters] section))\nSave2.ini: unchanged\n[ "
                                   "Restore ] [ Cancel ]"))
        << text;
    // After two frames the Confirm window is gone and the "Restore backup" window stands fixed and
    // centred.
    ui.frames(state, 2);  // a new auto-sized window is placed once its size is known
    EXPECT_FALSE(window_named("Confirm"));
    expect_fixed_and_centred("Restore backup");

    // Restoring clears the question, closes the manager, reports where it restored to, and puts
    // the backed-up bytes back.
    ui.click(state, "Restore", "Restore backup");
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_FALSE(state.show_backups);
    EXPECT_TRUE(state.status.starts_with("Restored into " + path_text(saves)));
    EXPECT_NE(read_bytes(saves / "Save1.ini"), "changed since");
}

TEST_F(WindowsInFrame, ManagerCloseButtonClosesIt) {
    open_backup_manager(state);
    ui.frames(state, 2);
    ImGuiWindow* manager = window_named("Manage backups");
    ASSERT_TRUE(manager);
    // ImGui places the close button at the right end of the title bar.
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect title = manager->TitleBarRect();
    const float size = ImGui::GetFontSize();
    ImGuiIO& io = ImGui::GetIO();
    // Aims at the centre of the close button, which sits one padding and half a font size in from
    // the title bar's right end.
    io.MousePos = ImVec2(title.Max.x - style.FramePadding.x - size / 2, title.GetCenter().y);
    // The pointer moves in one frame, the button goes down in the next and comes up in the third;
    // ImGui sees a click from these changes between frames.
    ui.frame(state);
    io.MouseDown[0] = true;
    ui.frame(state);
    io.MouseDown[0] = false;
    ui.frame(state);
    EXPECT_FALSE(state.show_backups);
}

// The manager keeps its rows between frames: it lists the folder when it opens, when another
// program changed it and after this program's own backups; a frame where nothing changed
// lists nothing and counts nothing.
TEST_F(WindowsInFrame, ManagerListsTheFolderOnlyWhenItChanged) {
    const fs::path first = backups / "20240101_000000_manual";
    // One backup already exists before the manager opens.
    dir.write("backups/20240101_000000_manual/Save1.ini", "x");
    set_time_long_ago(first);
    set_time_long_ago(backups);
    open_backup_manager(state);
    // Five frames after opening: the folder was listed once and the one backup counted once, so
    // unchanged frames cost nothing.
    ui.frames(state, 5);
    EXPECT_TRUE(ui.find("20240101_000000_manual   (1 files)", "Manage backups"));
    // listings and countings count folder reads and per-backup file counts.
    EXPECT_EQ(state.backup_rows.listings, 1u);
    EXPECT_EQ(state.backup_rows.countings, 1u);

    // Another program adds a backup, and a save to the first one.
    dir.write("backups/20240102_000000_manual/Save1.ini", "x");
    dir.write("backups/20240101_000000_manual/Save2.ini", "x");
    set_time_long_ago(backups / "20240102_000000_manual", 10);
    set_time_long_ago(first, 10);
    set_time_long_ago(backups, 10);
    ui.frames(state, 5);
    EXPECT_TRUE(ui.find("20240102_000000_manual   (1 files)", "Manage backups"));
    EXPECT_TRUE(ui.find("20240101_000000_manual   (2 files)", "Manage backups"));
    EXPECT_EQ(state.backup_rows.listings, 2u);
    // The change is picked up once: one more listing (2), and both backups counted again (1 + 2 =
    // 3).
    EXPECT_EQ(state.backup_rows.countings, 3u);

    // This program's own backup shows at once, at the top.
    back_up_now(state);
    set_time_long_ago(backups, 20);
    ui.frames(state, 5);
    const std::string made = path_text(list_backups(backups).at(0).filename());
    const ProbedItem* top = ui.find(made + "   (2 files)", "Manage backups");
    const ProbedItem* next = ui.find("20240102_000000_manual   (1 files)", "Manage backups");
    ASSERT_TRUE(top && next);
    // The program's own backup is listed above the others.
    EXPECT_LT(top->min.y, next->min.y);
    // The program's own backup adds exactly one listing.
    EXPECT_EQ(state.backup_rows.listings, 3u);
}

// With many backups only the rows in view are drawn and counted (the frame's cost is
// measured in bench/window/frame_bench.cpp).
TEST_F(WindowsInFrame, ThousandBackupsDrawOnlyTheVisibleRows) {
    for (int i = 0; i < 1000; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "20240105_%06d_manual", i);
        for (const char* file : {"Save1.ini", "Save2.ini", "battlesave.ini", "source.txt"}) {
            // Each of the 1000 folders gets four files, yet its row reads "(3 files)", so
            // source.txt is left out of the count.
            dir.write(fs::path("backups") / name / file, "x");
        }
    }
    open_backup_manager(state);
    ui.frames(state, 3);
    // The highest-numbered name is the one at the top of the list.
    const ProbedItem* newest = ui.find("20240105_000999_manual   (3 files)", "Manage backups");
    ASSERT_TRUE(newest);
    // The oldest row is far below the visible part of the list: not drawn, not counted.
    EXPECT_NONFATAL_FAILURE(ui.find("20240105_000000_manual   (3 files)", "Manage backups"),
                            "no widget");

    ImGuiWindow* manager = window_named("Manage backups");
    ASSERT_TRUE(manager);
    ImGuiWindow* list = nullptr;
    // The loop keeps the last child window, which is the backup list.
    for (ImGuiWindow* child : manager->DC.ChildWindows) list = child;
    ASSERT_TRUE(list);
    // The list is shorter than the manager, and the manager itself stays within the screen's
    // height.
    EXPECT_LT(list->Size.y, manager->Size.y);
    EXPECT_LE(manager->Size.y, ImGui::GetMainViewport()->Size.y);

    // A backup made by this program shows at once.
    back_up_now(state);
    ui.frame(state);
    const std::string made = path_text(list_backups(backups).at(0).filename());
    // The saves folder holds two saves, hence "(2 files)".
    EXPECT_TRUE(ui.find(made + "   (2 files)", "Manage backups"));
}

// A drop-down of 100,000 entries draws only the rows in its view, and every row can still be
// reached: scrolled to the end, the last one is drawn and chosen by a click.
TEST_F(WindowsInFrame, LongDropDownsDrawTheRowsInViewAndReachEveryRow) {
    constexpr int count = 100'000;
    const auto entry = [](int i) {
        char name[40];
        std::snprintf(name, sizeof name, "Entry %06d.ini", i);
        return std::string(name);
    };
    for (int i = 0; i < count; ++i) {
        // All three drop-downs get the same 100,000 names; the catalogue numbers start at 320.
        state.item_catalogue.push_back({entry(i), 320u + static_cast<unsigned>(i)});
        state.save_files.push_back(entry(i));
        state.name_suggestions.push_back(entry(i));
    }
    struct DropDown {
        const char* id;
        const char* window;
        // A pointer to the AppState string that a choice in this drop-down sets.
        std::string AppState::*value;
    };
    const DropDown drop_downs[] = {
        {"##item_choice", "##edit_panel", &AppState::item_choice},
        {"##save", "##top_panel", &AppState::selected_save},
        {"##new_file_choice", "##change_panel", &AppState::new_file_name}};
    for (const DropDown& drop_down : drop_downs) {
        SCOPED_TRACE(drop_down.id);
        ui.frame(state);
        ui.click(state, drop_down.id, drop_down.window);
        ui.frames(state, 2);  // the opened list settles its size
        EXPECT_TRUE(ui.find(entry(0), "##Combo"));
        // Right after opening, entry 0 is drawn but entry 100 lies outside the view and is not
        // drawn.
        EXPECT_NONFATAL_FAILURE(ui.find(entry(100), "##Combo"), "no widget");

        ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
        ASSERT_TRUE(list && list->Active);
        // ImGui clamps 1e9 to the list's ScrollMax, which puts the list at its end.
        ImGui::SetScrollY(list, 1e9f);  // clamped to the end
        ui.frames(state, 2);
        // At the end, entry count − 100 lies above the view and is not drawn, while the last entry
        // is drawn and can be clicked.
        EXPECT_NONFATAL_FAILURE(ui.find(entry(count - 100), "##Combo"), "no widget");
        ui.click(state, entry(count - 1), "##Combo");
        EXPECT_EQ(state.*drop_down.value, entry(count - 1));
        ui.frame(state);
        // Choosing an entry closes the list, so the next drop-down starts with none open.
        EXPECT_FALSE(window_named("##Combo_00"));  // the choice closed the list
    }
}

}  // namespace
}  // namespace qm::test
