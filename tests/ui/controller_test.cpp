// The controller's own answers in the real frame: B, X, Y, the shoulders, number fields
// stepped by the D-pad, the triggers and the "−" / "+" buttons, Steam's keyboard; and
// nothing of it without a gamepad.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include "app/backups.h"
#include "app/change_form.h"
#include "headless_ui.h"
#include "support/save_folder_fixture.h"
#include "ui/controller.h"

namespace qm::test {
namespace {

class Controller : public SaveFolderTest {
  protected:
    HeadlessUi ui;
    int keyboards_asked = 0;

    void SetUp() override {
        state.env.show_keyboard = [this] { ++keyboards_asked; };
        ui.frames(state, 2);
    }
    void press(ImGuiNavInput control, int times = 1) { ui.press(state, control, times); }
    std::string focused_label() const {
        const ProbedItem* item = ui.focused();
        return item ? item->label : "";
    }
};

TEST_F(Controller, WithoutAGamepadItsControlsDoNothing) {
    state.gold_input = "+5";
    const std::string status = state.status;
    for (const ImGuiNavInput control :
         {ImGuiNavInput_FocusNext, ImGuiNavInput_Activate, ImGuiNavInput_Input, ImGuiNavInput_Menu,
          ImGuiNavInput_DpadRight, ImGuiNavInput_TweakFast}) {
        press(control);
    }
    EXPECT_EQ(state.status, status);  // no preview
    EXPECT_EQ(state.gold_input, "+5");
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_EQ(keyboards_asked, 0);
    EXPECT_FALSE(ui::gamepad_connected());
}

TEST_F(Controller, TheDPadOnlyMovesAndTheTriggersStepNumbers) {
    ui.connect_gamepad(state);
    ui.shoulder_to(state, "##edit_panel");
    ASSERT_EQ(focused_label(), "##gold");
    // Across the form and the stat grid, left and right included: nothing changes on the way.
    const struct {
        ImGuiNavInput press;
        const char* lands_on;
    } road[] = {{ImGuiNavInput_DpadRight, "##gold"},     {ImGuiNavInput_DpadDown, "selected"},
                {ImGuiNavInput_DpadRight, "whole team"}, {ImGuiNavInput_DpadDown, "##STR"},
                {ImGuiNavInput_DpadLeft, "##HP"},        {ImGuiNavInput_DpadDown, "##MAG"},
                {ImGuiNavInput_DpadRight, "##DEF"},      {ImGuiNavInput_LStickLeft, "##MAG"}};
    for (const auto& step : road) {
        press(step.press);
        EXPECT_EQ(focused_label(), step.lands_on);
    }
    EXPECT_EQ(state.gold_input, "");
    for (const std::string& stat : state.stat_inputs) EXPECT_EQ(stat, "");
    EXPECT_FALSE(state.whole_team);

    // LT and RT step the focused number by 1 and leave the focus where it is.
    press(ImGuiNavInput_TweakFast);
    EXPECT_EQ(state.stat_inputs[2], "+1");
    press(ImGuiNavInput_TweakSlow, 2);
    EXPECT_EQ(state.stat_inputs[2], "-1");
    EXPECT_EQ(focused_label(), "##MAG");

    // Held, a trigger repeats at the keyboard's rate after its delay (1/60 s a frame here),
    // by 1 for a second, then by 10.
    state.stat_inputs[2].clear();
    ui.hold(ImGuiNavInput_TweakFast, true);
    ui.frames(state, 30);
    const ImGuiIO& io = ImGui::GetIO();
    const int by_one = 1 + static_cast<int>((0.5f - io.KeyRepeatDelay) / io.KeyRepeatRate);
    EXPECT_NEAR(parse_amount(state.stat_inputs[2]).edit.amount, by_one, 1);
    ui.frames(state, 90);
    ui.hold(ImGuiNavInput_TweakFast, false);
    ui.frame(state);
    const double held_two_seconds = parse_amount(state.stat_inputs[2]).edit.amount;
    EXPECT_GT(held_two_seconds, 150) << state.stat_inputs[2];
    EXPECT_LT(held_two_seconds, 260) << state.stat_inputs[2];

    // A enters the field for typing; B leaves it as it was.
    press(ImGuiNavInput_Activate);
    EXPECT_TRUE(ImGui::IsAnyItemActive());
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(ImGui::IsAnyItemActive());
    EXPECT_EQ(parse_amount(state.stat_inputs[2]).edit.amount, held_two_seconds);
}

// Where a list or a panel ends, the D-pad goes on into the window around it or the panel
// beyond, and into a list from its window; never onto a list's frame.
TEST_F(Controller, TheDPadGoesOnPastTheEdgesOfListsAndPanels) {
    ui.connect_gamepad(state);
    ui.shoulder_to(state, "##central_panel");
    ASSERT_EQ(focused_label(), "0");
    const struct {
        ImGuiNavInput press;
        const char* window;
        const char* lands_on;  // empty: any control of that window
    } road[] = {
        {ImGuiNavInput_DpadUp, "##central_panel", "Select all"},
        {ImGuiNavInput_DpadDown, "##central_panel", "0"},
        {ImGuiNavInput_DpadDown, "##central_panel", "1"},
        {ImGuiNavInput_DpadRight, "##edit_panel", ""},
        {ImGuiNavInput_DpadLeft, "##central_panel", "1"},  // back where it left the rows
        {ImGuiNavInput_DpadUp, "##central_panel", "0"},
        {ImGuiNavInput_DpadUp, "##central_panel", "Select all"},
        {ImGuiNavInput_DpadUp, "##top_panel", ""},
        {ImGuiNavInput_DpadDown, "##central_panel", ""},
    };
    for (const auto& step : road) {
        press(step.press);
        const ProbedItem* at = ui.focused();
        ASSERT_TRUE(at) << "no focus after a move towards " << step.window;
        EXPECT_EQ(at->window.substr(0, std::string(step.window).size()), step.window) << at->label;
        if (*step.lands_on) {
            EXPECT_EQ(at->label, step.lands_on);
        }
    }
    // Down the rows and out of the roster at its bottom: the write panel below.
    ui.steer_to(state, "2", "##central_panel");
    press(ImGuiNavInput_DpadDown);
    ASSERT_TRUE(ui.focused());
    EXPECT_EQ(ui.focused()->window, "##change_panel");
    // Up again: the roster's last row, not its frame.
    press(ImGuiNavInput_DpadUp);
    ASSERT_TRUE(ui.focused());
    EXPECT_EQ(ui.focused()->window.rfind("##central_panel", 0), 0u) << ui.focused()->window;
}

TEST_F(Controller, AnEmptyRosterIsPassedBy) {
    state.loaded.reset();
    state.roster_rows.clear();
    ui.connect_gamepad(state);
    ui.shoulder_to(state, "##central_panel");
    ui.steer_to(state, "Select all", "##central_panel");
    press(ImGuiNavInput_DpadDown);
    ASSERT_TRUE(ui.focused()) << "the focus is on something unnamed: the empty list's frame";
    EXPECT_EQ(ui.focused()->window, "##change_panel");
}

TEST_F(Controller, TheTouchButtonsStepTheirField) {
    ui.click(state, "+##gold", "##edit_panel");
    ui.click(state, "+##gold", "##edit_panel");
    EXPECT_EQ(state.gold_input, "+2");
    ui.click(state, "\u2212##STR", "##edit_panel");
    EXPECT_EQ(state.stat_inputs[1], "-1");
    state.level_input = "40";
    ui.click(state, "+##Level", "##edit_panel");
    EXPECT_EQ(state.level_input, "41");
}

TEST_F(Controller, ATextFieldActivatedFromTheControllerAsksForTheKeyboard) {
    ui.click(state, "##folder", "##top_panel");  // the mouse: no keyboard asked
    ui.key(state, ImGuiKey_Escape);
    EXPECT_EQ(keyboards_asked, 0);

    ui.connect_gamepad(state);
    ui.shoulder_to(state, "##top_panel");
    ASSERT_EQ(focused_label(), "##folder");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(keyboards_asked, 1);
    EXPECT_TRUE(ImGui::IsAnyItemActive());
    ui.frames(state, 5);
    EXPECT_EQ(keyboards_asked, 1);  // once per activation
    press(ImGuiNavInput_Cancel);    // B lets go of the field
    EXPECT_FALSE(ImGui::IsAnyItemActive());
    EXPECT_EQ(state.folder_text, path_text(saves));

    // Outside Steam there is no keyboard to ask for; typing starts all the same.
    state.env.show_keyboard = nullptr;
    press(ImGuiNavInput_Activate);
    EXPECT_TRUE(ImGui::IsAnyItemActive());
    EXPECT_EQ(keyboards_asked, 1);
}

TEST_F(Controller, BAnswersTheFrontWindowAndYPreviewsOnlyFromThePanels) {
    ui.connect_gamepad(state);
    state.gold_input = "+5";
    state.save_as_new = false;
    ui.click(state, "WRITE", "##change_panel");  // the mouse asks; the controller answers
    ui.frames(state, 2);
    ASSERT_TRUE(state.pending_confirm);
    const std::string status = state.status;
    press(ImGuiNavInput_Input);  // Y under a question: no preview
    EXPECT_EQ(state.status, status);
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(state.pending_confirm);
    ui.frames(state, 2);

    open_backup_manager(state);
    ui.frames(state, 2);
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(state.show_backups);
    ui.frames(state, 2);

    // From a panel, Y previews; X toggles nothing that is not a roster row.
    ui.shoulder_to(state, "##top_panel");
    press(ImGuiNavInput_Menu);
    EXPECT_TRUE(state.selected_indices.empty());
    press(ImGuiNavInput_Input);
    EXPECT_EQ(state.status, "Preview: 1 change(s). Nothing written yet.");

    // B in an open drop-down closes the list only.
    ui.steer_to(state, "##save", "##top_panel");
    press(ImGuiNavInput_Activate);
    ui.frames(state, 2);
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(focused_label(), "##save");
}

TEST_F(Controller, TheShouldersGoRoundThePanelsAndTheWindowsAbove) {
    ui.connect_gamepad(state);
    open_backup_manager(state);
    ui.frames(state, 2);
    const char* order[] = {"##top_panel",    "##central_panel", "##edit_panel",
                           "##change_panel", "Manage backups",  "##top_panel"};
    for (const char* window : order) {
        press(ImGuiNavInput_FocusNext);
        ASSERT_TRUE(GImGui->NavWindow);
        EXPECT_STREQ(GImGui->NavWindow->RootWindow->Name, window);
    }
    press(ImGuiNavInput_FocusPrev);
    EXPECT_STREQ(GImGui->NavWindow->RootWindow->Name, "Manage backups");
    // In the roster the focus goes to the rows; B gives it back to the panel's buttons.
    press(ImGuiNavInput_FocusNext, 2);
    EXPECT_EQ(focused_label(), "0");
    press(ImGuiNavInput_Menu);
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{0});
    press(ImGuiNavInput_Cancel);
    ui.steer_to(state, "Select all", "##central_panel");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(state.selected_indices.size(), 3u);
}

}  // namespace
}  // namespace qm::test
