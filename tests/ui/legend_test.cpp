// The legend of the buttons: what it names in each place, and in the real frame that it shows
// only with a gamepad and follows the focus and the window in front.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/backups.h"
#include "headless_ui.h"
#include "support/save_folder_fixture.h"
#include "ui/legend.h"

namespace qm::test {
namespace {

using ui::FocusKind;
using ui::FrontWindow;
using ui::LegendContext;

// "A Press, B Cancel, …" for a compact comparison.
std::string legend_text(const std::vector<ui::LegendEntry>& entries) {
    // Joins the entries as "button does", with ", " between them; no entries gives an empty
    // string.
    std::string text;
    for (const ui::LegendEntry& entry : entries) {
        // The separator goes only before the second and later entries, so there is no trailing
        // comma.
        if (!text.empty()) text += ", ";
        text += entry.button + " " + entry.does;
    }
    return text;
}

// The booleans after FocusKind fill LegendContext's further members in declaration order. The
// expected strings show that typing leaves only B, and an open drop-down loses Y, LB/RB and Menu.
TEST(Legend, NamesWhatEachButtonDoesWhereTheFocusIs) {
    const struct {
        const char* what;
        LegendContext context;
        const char* legend;
    } cases[] = {
        {"a button in a panel",
         {FrontWindow::panel, FocusKind::button},
         "D-pad Move, A Press, Y Preview, LB/RB Panels, Menu Menu"},
        {"a number field",
         {FrontWindow::panel, FocusKind::number_field},
         "D-pad Move, A Type, LT/RT \u22121 / +1, Y Preview, LB/RB Panels, Menu Menu"},
        {"a roster row",
         {FrontWindow::panel, FocusKind::roster_row, true},
         "D-pad Move, A Select row, B Leave list, X Select row, Y Preview, LB/RB Panels, "
         "Menu Menu"},
        {"typing", {FrontWindow::panel, FocusKind::text_field, false, true}, "B Stop typing"},
        {"an open drop-down",
         {FrontWindow::panel, FocusKind::choice, false, false, true},
         "D-pad Move, A Choose, B Close list"},
        {"a message",
         {FrontWindow::message, FocusKind::button},
         "D-pad Move, A OK, B OK, Menu Menu"},
        {"a question",
         {FrontWindow::question, FocusKind::button},
         "D-pad Move, A Press, B Cancel, Menu Menu"},
        {"a folder in the chooser's list",
         {FrontWindow::chooser, FocusKind::folder_row, true, false, false, true},
         "D-pad Move, A Open folder, B Up a folder, Menu Menu"},
        {"a save in the chooser's list at the top",
         {FrontWindow::chooser, FocusKind::file_row, true, false, false, false},
         "D-pad Move, A Open save, B Close, Menu Menu"},
        {"the backup manager's list",
         {FrontWindow::backups, FocusKind::list_row, true},
         "D-pad Move, A Select, B Leave list, LB/RB Panels, Menu Menu"},
        {"the menu",
         {FrontWindow::menu, FocusKind::button},
         "D-pad Move, A Press, B Close, Menu Menu"},
    };
    for (const auto& c : cases) {
        // The case's description is printed when it fails.
        EXPECT_EQ(legend_text(ui::legend_entries(c.context)), c.legend) << c.what;
    }
}

class LegendInFrame : public SaveFolderTest {
  protected:
    HeadlessUi ui;
    // Two frames first, so every window has been placed before a test acts.
    void SetUp() override { ui.frames(state, 2); }
    static bool legend_shown() {
        // Windows survive in ImGui after they stop being drawn, so "Active" (begun in the last
        // frame) is what shows the legend is on screen.
        const ImGuiWindow* window = HeadlessUi::window("##legend");
        return window && window->Active;
    }
    // Reads the legend that the last frame built.
    std::string shown() const { return legend_text(ui::last_legend()); }
};

TEST_F(LegendInFrame, ShowsWithAGamepadAndFollowsTheFocusAndTheWindowInFront) {
    // With no gamepad connected, the legend is not shown.
    EXPECT_FALSE(legend_shown());
    ui.connect_gamepad(state);
    ASSERT_TRUE(legend_shown());
    // It stands along the bottom, under the status line.
    const ImGuiWindow* legend = HeadlessUi::window("##legend");
    const ImGuiWindow* status = HeadlessUi::window("##status_panel");
    // 780 is HeadlessUi's default display height, so the legend's bottom edge is the bottom of the
    // display.
    EXPECT_EQ(legend->Pos.y + legend->Size.y, 780.0f);
    // Half a pixel of slack allows for rounding in the float positions.
    EXPECT_LE(status->Pos.y + status->Size.y, legend->Pos.y + 0.5f);

    ui.shoulder_to(state, "##edit_panel");
    // RB into the edit panel lands on the gold number field, whose legend has LT/RT.
    ASSERT_EQ(ui.focused()->label, "##gold");
    EXPECT_NE(shown().find("LT/RT"), std::string::npos) << shown();
    ui.press(state, ImGuiNavInput_DpadDown);
    // Moving down leaves the number field, so LT/RT disappears from the legend.
    EXPECT_EQ(shown().find("LT/RT"), std::string::npos) << shown();

    ui.shoulder_to(state, "##central_panel");
    EXPECT_NE(shown().find("X Select row"), std::string::npos) << shown();

    open_backup_manager(state);  // no backups: the focus is on its buttons
    ui.frames(state, 3);
    // Unlike the message legend, this one still has LB/RB.
    EXPECT_EQ(shown(), "D-pad Move, A Press, B Close, LB/RB Panels, Menu Menu");

    show_message(state, "Done", "Written.");
    ui.frames(state, 3);
    EXPECT_EQ(shown(), "D-pad Move, A OK, B OK, Menu Menu");
    // A answers the message and closes it.
    ui.press(state, ImGuiNavInput_Activate);
    EXPECT_FALSE(state.popup);
    // Disconnects directly, since there is no helper; the next frames must hide the legend again.
    ui::set_gamepad_connected(false);
    ui.frames(state, 2);
    EXPECT_FALSE(legend_shown());
}

}  // namespace
}  // namespace qm::test
