// The controller's own answers in the real frame: B, X, Y, the shoulders, a D-pad that only
// moves, number fields stepped by the triggers and the "−" / "+" buttons, drop-downs, the
// Menu button, Steam's keyboard; and nothing of it without a gamepad.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "app/backups.h"
#include "app/change_form.h"
#include "headless_ui.h"
#include "support/save_folder_fixture.h"
#include "ui/controller.h"
#include "ui/menu.h"
#include "ui/style.h"
#include "ui/text_size.h"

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
    // The frames' time is the simulated 1/60 s each, not the clock's: the sum follows from the
    // repeat rules alone. Two seconds: the first by 1, the second by 10 at each repeat.
    const int first_second = 1 + static_cast<int>((1.0f - io.KeyRepeatDelay) / io.KeyRepeatRate);
    const int second_second = static_cast<int>(1.0f / io.KeyRepeatRate);
    const double held_two_seconds = parse_amount(state.stat_inputs[2]).edit.amount;
    EXPECT_NEAR(held_two_seconds, first_second + 10 * second_second, 11) << state.stat_inputs[2];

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

bool inside_triangle(ImVec2 p, ImVec2 a, ImVec2 b, ImVec2 c) {
    const auto side = [](ImVec2 p1, ImVec2 p2, ImVec2 p3) {
        return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
    };
    const float d1 = side(p, a, b);
    const float d2 = side(p, b, c);
    const float d3 = side(p, c, a);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// How the last frame drew a row: the strongest alpha of the selection's colour painted over
// a point in it (0: none), and whether the focus frame has a corner near its top edge.
struct RowLook {
    int highlight = 0;
    bool framed = false;
};
RowLook row_look(const ImRect& rect) {
    const ImU32 blue = ImGui::GetColorU32(ImGuiCol_Header) & ~IM_COL32_A_MASK;
    const ImU32 frame = ImGui::GetColorU32(ImGuiCol_NavHighlight);
    const ImVec2 point(rect.Min.x + 3.0f, rect.GetCenter().y);  // left of the row's number
    const ImRect top_edge(rect.Min.x - 12.0f, rect.Min.y - 12.0f, rect.Max.x + 12.0f,
                          rect.Min.y + 1.0f);
    RowLook look;
    const ImDrawData* drawn = ImGui::GetDrawData();
    for (int n = 0; n < drawn->CmdListsCount; ++n) {
        const ImDrawList& list = *drawn->CmdLists[n];
        for (const ImDrawVert& vertex : list.VtxBuffer) {
            if (top_edge.Contains(vertex.pos) && vertex.col == frame) look.framed = true;
        }
        for (int i = 0; i + 2 < list.IdxBuffer.Size; i += 3) {
            const ImDrawVert& a = list.VtxBuffer[list.IdxBuffer[i]];
            const ImDrawVert& b = list.VtxBuffer[list.IdxBuffer[i + 1]];
            const ImDrawVert& c = list.VtxBuffer[list.IdxBuffer[i + 2]];
            if (a.col == frame || (a.col & ~IM_COL32_A_MASK) != blue) continue;
            if (inside_triangle(point, a.pos, b.pos, c.pos)) {
                look.highlight =
                    std::max(look.highlight, static_cast<int>(a.col >> IM_COL32_A_SHIFT));
            }
        }
    }
    return look;
}

// A focused row shows the amber frame and, when it is selected, the selection's colour too;
// the focus alone lights a row only faintly.
TEST_F(Controller, AFocusedRowShowsWhetherItIsSelected) {
    ui.connect_gamepad(state);
    ui.shoulder_to(state, "##central_panel");
    press(ImGuiNavInput_DpadDown);
    press(ImGuiNavInput_Menu);  // X: row 1 selected, and focused
    ASSERT_EQ(state.selected_indices, std::set<std::size_t>{1});
    constexpr int selected = static_cast<int>(0.55f * 255.0f);
    const auto look = [this](const char* label) {
        const ProbedItem* row = ui.find(label, "##central_panel");
        return row_look(ImRect(row->min, row->max));
    };
    EXPECT_GE(look("1").highlight, selected) << "a focused, selected row shows no selection";
    EXPECT_TRUE(look("1").framed) << "no focus frame";

    press(ImGuiNavInput_DpadDown);
    EXPECT_LT(look("2").highlight, selected) << "a focused row that is not selected looks so";
    EXPECT_TRUE(look("2").framed);
    EXPECT_GE(look("1").highlight, selected);
    EXPECT_FALSE(look("1").framed);
}

TEST_F(Controller, AMessageOrAQuestionKeepsTheFocusUntilAnswered) {
    ui.connect_gamepad(state);
    show_message(state, "Done", "Written.");
    ui.frames(state, 2);
    const auto front = [] { return std::string(GImGui->NavWindow->RootWindow->Name); };
    for (const ImGuiNavInput leave :
         {ImGuiNavInput_FocusNext, ImGuiNavInput_FocusPrev, ImGuiNavInput_DpadUp,
          ImGuiNavInput_DpadDown, ImGuiNavInput_DpadLeft, ImGuiNavInput_DpadRight}) {
        press(leave);
        EXPECT_EQ(front(), "Done###message_window");
        EXPECT_EQ(focused_label(), "OK");
    }
    // The mouse may still use the panels; the controller's next press is the message's again.
    ui.click(state, "Select all", "##central_panel");
    EXPECT_EQ(state.selected_indices.size(), 3u);
    press(ImGuiNavInput_DpadDown);
    EXPECT_EQ(front(), "Done###message_window");
    press(ImGuiNavInput_Activate);
    EXPECT_FALSE(state.popup);

    state.gold_input = "+5";
    state.save_as_new = false;
    ui.shoulder_to(state, "##change_panel");
    ui.steer_to(state, "WRITE", "##change_panel");
    press(ImGuiNavInput_Activate);
    ASSERT_TRUE(state.pending_confirm);
    press(ImGuiNavInput_FocusNext);
    press(ImGuiNavInput_DpadUp);
    EXPECT_EQ(front(), "Confirm");
    EXPECT_TRUE(state.pending_confirm);
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(state.pending_confirm);
}

TEST_F(Controller, TheFocusStartsOnLoadWhileNothingIsLoaded) {
    state.loaded.reset();
    state.roster_rows.clear();
    ui.connect_gamepad(state);
    ASSERT_TRUE(ui.focused());
    EXPECT_EQ(focused_label(), "Load");
    press(ImGuiNavInput_Activate);
    EXPECT_TRUE(state.loaded);
}

// A drop-down opens with the focus on its chosen line, wherever it is in the list (far below
// the lines a long list draws at first); A there keeps the choice.
TEST_F(Controller, DropDownsOpenOnTheirChosenLine) {
    state.item_catalogue = {{"Apple", 1}, {"Bread", 2}, {"Cheese", 3}};
    for (int i = 100; i < 300; ++i) {
        state.item_catalogue.push_back({"Item " + std::to_string(i), 300u + i});
    }
    state.item_choice = "Item 290";
    state.selected_save = "Save2.ini";
    ui.connect_gamepad(state);
    struct DropDown {
        const char* id;
        const char* window;
        std::string chosen;
    };
    for (const DropDown& list : {DropDown{"##save", "##top_panel", "Save2.ini"},
                                 DropDown{"##item_choice", "##edit_panel", "Item 290"}}) {
        SCOPED_TRACE(list.id);
        ui.shoulder_to(state, list.window);
        ui.steer_to(state, list.id, list.window);
        press(ImGuiNavInput_Activate);
        EXPECT_EQ(focused_label(), list.chosen);
        press(ImGuiNavInput_Activate);
    }
    EXPECT_EQ(state.selected_save, "Save2.ini");
    EXPECT_EQ(state.item_choice, "Item 290");
}

// The table of buttons fits a screen smaller than the Deck's above the legend at every text
// size up to 2; its long lines wrap rather than run off the side, even at 3.
TEST_F(Controller, TheTableOfButtonsFitsAboveTheLegend) {
    ui.connect_gamepad(state);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    for (const float scale : {1.25f, 2.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        ui::set_up_style(scale);
        ImGui::GetIO().FontGlobalScale = scale;
        ui.frames(state, 2);
        ui.press_menu(state);
        ui.steer_to(state, "Controller buttons…", "Menu");
        press(ImGuiNavInput_Activate);
        ui.frames(state, 2);
        const ImGuiWindow* help = HeadlessUi::window("###help");
        const ImGuiWindow* legend = HeadlessUi::window("##legend");
        ASSERT_TRUE(help && help->Active && legend);
        EXPECT_GE(help->Pos.x, 0.0f);
        EXPECT_LE(help->Pos.x + help->Size.x, display.x);
        // ImGui keeps the window inside the screen; the text must keep inside the window
        // (ImGui's ideal size is what its contents ask for, cut or not).
        EXPECT_LE(help->ContentSizeIdeal.x, help->ContentRegionRect.GetWidth() + 1.0f);
        if (scale <= 2.0f) {
            EXPECT_GE(help->Pos.y, 0.0f);
            EXPECT_LE(help->Pos.y + help->Size.y, legend->Pos.y);
        }
        press(ImGuiNavInput_Cancel);
        press(ImGuiNavInput_Cancel);
        ASSERT_FALSE(HeadlessUi::window("###menu")->Active);
    }
    ui::set_up_style(1.0f);
    ImGui::GetIO().FontGlobalScale = 1.0f;
}

TEST_F(Controller, TheMenuButtonOpensTheTextSizeTheButtonsAndQuit) {
    ui::set_text_size(1.0f);
    ui.connect_gamepad(state);
    ui.press_menu(state);
    const auto front = [] { return std::string(GImGui->NavWindow->RootWindow->Name); };
    ASSERT_EQ(front(), "Menu###menu");
    press(ImGuiNavInput_FocusNext);
    EXPECT_EQ(front(), "Menu###menu");  // it keeps the focus

    ui.steer_to(state, "Larger", "Menu");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(ui::take_text_size_change(), std::optional<float>(1.25f));
    EXPECT_EQ(ui::take_text_size_change(), std::nullopt);  // once per change
    press(ImGuiNavInput_Activate, 8);                      // no further than the largest
    EXPECT_EQ(ui::text_size(), 3.0f);
    ui.steer_to(state, "Smaller", "Menu");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(ui::text_size(), 2.5f);

    ui.steer_to(state, "Controller buttons…", "Menu");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(front(), "Controller buttons###help");
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(HeadlessUi::window("###help")->Active);

    ui.press_menu(state);
    ui.press_menu(state);  // Menu again closes it
    EXPECT_FALSE(HeadlessUi::window("###menu")->Active);
    ui.press_menu(state);
    EXPECT_FALSE(ui::quit_requested());
    ui.steer_to(state, "Quit Quillmere", "Menu");
    press(ImGuiNavInput_Activate);
    EXPECT_TRUE(ui::quit_requested());
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(HeadlessUi::window("###menu")->Active);
    ui::set_text_size(1.0f);
    ui::take_text_size_change();
}

}  // namespace
}  // namespace qm::test
