// Windows that fit: the main window inside the monitor's work area, everything of the panels
// on screen at 1280 × 800 and at 1366 × 768, a backup manager that grows with its list up
// to a limit, and a Confirm window whose buttons stay in view however many lines it has.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

#include "app/backups.h"
#include "app/load.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"
#include "ui/style.h"
#include "window/window_fit.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

TEST(WindowFit, TheWindowShrinksIntoTheWorkAreaAndIsCentredThere) {
    struct Case {
        const char* what;
        ScreenRect work;
        FrameMargins frame;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"fits as it is", {0, 0, 1920, 1080}, {}, {385, 150, 1150, 780}},
        {"Steam Deck", {0, 0, 1280, 800}, {}, {65, 10, 1150, 780}},
        {"1366 x 768 with a task bar and a title bar",
         {0, 0, 1366, 728},
         {1, 30, 1, 1},
         {108, 30, 1150, 697}},
        {"a panel at the top, a second monitor",
         {1920, 40, 1280, 760},
         {0, 24, 0, 0},
         {1985, 64, 1150, 736}},
        {"tiny", {0, 0, 640, 480}, {2, 20, 2, 2}, {2, 20, 636, 458}},
        {"work area unknown", {0, 0, 0, 0}, {1, 30, 1, 1}, {0, 0, 1150, 780}},
    };
    for (const Case& c : cases) {
        const ScreenRect fitted = fit_window(1150, 780, c.work, c.frame);
        EXPECT_EQ(fitted.x, c.expected.x) << c.what;
        EXPECT_EQ(fitted.y, c.expected.y) << c.what;
        EXPECT_EQ(fitted.width, c.expected.width) << c.what;
        EXPECT_EQ(fitted.height, c.expected.height) << c.what;
    }
}

class WindowsThatFit : public SaveFolderTest {
  protected:
    // Every widget of `window` lies inside the display and shows whole in the window: at once,
    // or, where the window scrolls up and down, once it is scrolled to it. Nothing is cut at
    // the side.
    void expect_all_inside(HeadlessUi& ui, const std::vector<std::string>& labels,
                           const char* window, ImVec2 display) {
        ImGuiWindow* panel = HeadlessUi::window(window);
        ASSERT_TRUE(panel) << window;
        const ImRect inside(ImVec2(0, 0), display);
        for (const std::string& label : labels) {
            const ProbedItem* item = ui.find(label, window);
            if (!item) continue;
            ImRect rect(item->min, item->max);
            const ImRect view = panel->InnerClipRect;
            if (!view.Contains(rect) && panel->ScrollMax.y > 0.0f) {
                ImGui::SetScrollY(panel, panel->Scroll.y + rect.GetCenter().y - view.GetCenter().y);
                ui.frames(state, 2);
                item = ui.find(label, window);
                if (!item) continue;
                rect = ImRect(item->min, item->max);
            }
            EXPECT_TRUE(inside.Contains(rect)) << label << " in " << window;
            EXPECT_TRUE(view.Contains(rect))
                << label << " in " << window << " at " << rect.Min.x << "," << rect.Min.y << " "
                << rect.Max.x << "," << rect.Max.y << "; in view " << view.Min.x << ","
                << view.Min.y << " " << view.Max.x << "," << view.Max.y;
        }
        ImGui::SetScrollY(panel, 0.0f);
        ui.frames(state, 2);
    }
    void make_backups(int count) {
        for (int i = 0; i < count; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "20240105_%06d_manual", i);
            dir.write(fs::path("backups") / name / "Save1.ini", "x");
        }
    }
};

// Rows of the roster wholly in view.
int roster_rows_in_view(const HeadlessUi& ui) {
    ImGuiWindow* rows = nullptr;
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::string_view(window->Name).starts_with("##central_panel/##roster")) rows = window;
    }
    if (!rows) return 0;
    int shown = 0;
    for (const ProbedItem& item : ui.items()) {
        const bool row = item.window == rows->Name && !item.label.empty() &&
                         item.label.find_first_not_of("0123456789") == std::string::npos;
        // A row reaches across all its columns, wider than the list where the list scrolls
        // sideways: only its height counts.
        const ImRect& view = rows->InnerClipRect;
        if (row && item.min.y >= view.Min.y && item.max.y <= view.Max.y) ++shown;
    }
    return shown;
}

// A Steam Deck's screen at every text size from 1 to 2 (from the Deck's own, 1.25, with its
// controller connected: the legend takes its place), a 1366 × 768 one less its task bar
// and title bar, and a 1920 × 1080 one at 1.5 and 2: every control shows whole, nothing is
// cut at the side, and the roster shows at least 8 rows.
TEST_F(WindowsThatFit, EveryPanelShowsAllItsControls) {
    dir.write("saves/Save1.ini", save_with(31));
    load_source();
    state.loaded_gold = 12500;
    state.item_catalogue = {{"Potion", 321}};
    state.pending_items = {ItemAddition{"Potion", 321, 3}, ItemAddition{"Potion", 321, 1}};
    struct Screen {
        ImVec2 display;
        float scale;
    };
    for (const Screen screen :
         {Screen{{1280, 800}, 1.0f}, Screen{{1150, 697}, 1.0f}, Screen{{1280, 800}, 1.25f},
          Screen{{1280, 800}, 1.5f}, Screen{{1280, 800}, 2.0f}, Screen{{1920, 1080}, 1.5f},
          Screen{{1920, 1080}, 2.0f}}) {
        const ImVec2 display = screen.display;
        SCOPED_TRACE(testing::Message()
                     << display.x << " x " << display.y << " at " << screen.scale);
        HeadlessUi ui(display);
        ui::set_up_style(screen.scale);
        ImGui::GetIO().FontGlobalScale = screen.scale;
        if (screen.scale > 1.0f) ui.connect_gamepad(state);
        ui.frames(state, 3);
        for (const char* panel : {"##top_panel", "##edit_panel", "##change_panel",
                                  "##central_panel", "##status_panel"}) {
            const ImGuiWindow* window = HeadlessUi::window(panel);
            ASSERT_TRUE(window) << panel;
            EXPECT_LE(window->ContentSize.x, window->ContentRegionRect.GetWidth() + 1.0f)
                << panel << " is cut at the side";
        }
        EXPECT_GE(roster_rows_in_view(ui), 8);

        expect_all_inside(ui,
                          {"##folder", "Browse folder…", "##save", "Open other file…", "Load",
                           "Back up now", "Manage backups…"},
                          "##top_panel", display);
        expect_all_inside(ui,
                          {"##gold",
                           "+##gold",
                           "selected",
                           "whole team",
                           "##LCK",
                           "+##STR",
                           "+##DEF",
                           "+##DEX",
                           "+##SPD",
                           "##Level",
                           "##EXP",
                           "+##EXP",
                           "Less grind preset",
                           "Tank preset",
                           "Clear form",
                           "##item_choice",
                           "##quantity",
                           "+##quantity",
                           "Add",
                           "remove"},
                          "##edit_panel", display);
        expect_all_inside(
            ui,
            {"Save as NEW file (safe, recommended):", "##new_file_choice", "##new_file_name",
             "Overwrite the source file (with backup)", "Preview changes", "WRITE"},
            "##change_panel", display);
        expect_all_inside(ui, {"Select all", "Clear selection"}, "##central_panel", display);
        ui::set_up_style(1.0f);
    }
}

TEST_F(WindowsThatFit, TheBackupManagerGrowsWithItsListUpToALimit) {
    const ImVec2 display(1280, 800);
    HeadlessUi ui(display);
    float heights[3] = {};
    int n = 0;
    for (const int count : {2, 30, 200}) {
        SCOPED_TRACE(count);
        make_backups(count);  // 2, then 30, then 200 in all
        open_backup_manager(state);
        ui.frames(state, 3);
        ImGuiWindow* manager = HeadlessUi::window("Manage backups");
        ASSERT_TRUE(manager && manager->Active);
        heights[n++] = manager->Size.y;
        EXPECT_TRUE(ImRect(ImVec2(0, 0), display).Contains(manager->Rect()));
        for (const char* button : {"Restore selected", "Open folder"}) {
            const ProbedItem* item = ui.find(button, "Manage backups");
            ASSERT_TRUE(item);
            EXPECT_TRUE(manager->Rect().Contains(ImRect(item->min, item->max))) << button;
        }
        state.show_backups = false;
        ui.frame(state);
    }
    EXPECT_GT(heights[1], heights[0] + 20 * ImGui::GetTextLineHeight());
    EXPECT_GT(heights[2], heights[1]);
    EXPECT_LE(heights[2], display.y);

    // Shrunk by the user, it still shows its buttons.
    open_backup_manager(state);
    ui.frames(state, 3);
    ImGui::SetWindowSize("Manage backups", ImVec2(520, 150));
    ui.frames(state, 2);
    ImGuiWindow* manager = HeadlessUi::window("Manage backups");
    const ProbedItem* item = ui.find("Open folder", "Manage backups");
    ASSERT_TRUE(manager && item);
    EXPECT_TRUE(manager->Rect().Contains(ImRect(item->min, item->max)));
}

TEST_F(WindowsThatFit, AConfirmWindowWith32LinesKeepsItsButtonsInView) {
    for (const ImVec2 display : {ImVec2(1280, 800), ImVec2(1150, 697)}) {
        SCOPED_TRACE(display.y);
        HeadlessUi ui(display);
        PendingWrite write;
        write.target = saves / "Save1.ini";
        write.message =
            "Overwrite the source file Save1.ini? A backup is made automatically first.";
        for (int i = 0; i < 32; ++i) {
            write.change_lines.push_back(
                "Character " + std::to_string(i) +
                " (Knight): HP 20\u2192250, STR 10\u219299, MAG 5\u219299, DEF 7\u219299, FOR "
                "4\u219299, DEX 9\u219299, MAS 3\u219299, SPD 8\u219299, LCK 6\u219299");
        }
        state.pending_confirm = write;
        ui.frames(state, 3);
        ImGuiWindow* confirm = HeadlessUi::window("Confirm");
        ASSERT_TRUE(confirm && confirm->Active);
        // The lines are in a box of their own, which scrolls where they do not fit (this
        // test's font is smaller than the program's: 32 lines fit at 800 points here).
        ASSERT_EQ(confirm->DC.ChildWindows.Size, 1);
        if (display.y < 700) {
            EXPECT_TRUE(confirm->DC.ChildWindows[0]->ScrollbarY);
        }
        EXPECT_TRUE(ImRect(ImVec2(0, 0), display).Contains(confirm->Rect()));
        for (const char* button : {"Continue", "Cancel"}) {
            const ProbedItem* item = ui.find(button, "Confirm");
            ASSERT_TRUE(item);
            EXPECT_TRUE(confirm->Rect().Contains(ImRect(item->min, item->max))) << button;
        }
        ui.click(state, "Cancel", "Confirm");
        EXPECT_FALSE(state.pending_confirm);
    }
}

}  // namespace
}  // namespace qm::test
