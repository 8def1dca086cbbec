// The menu the controller's Menu (Start) button opens: the text size, the table of the
// controller's buttons, and quitting the program. B or Menu again closes it.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/controller.h"
#include "ui/keys.h"
#include "ui/legend.h"
#include "ui/menu.h"
#include "ui/panels.h"
#include "ui/text_size.h"
#include "ui/widgets.h"

namespace qm {
namespace {

// The first two fields say whether the menu or the controller-buttons window is open. Nothing
// shown here clears `quit` once a button sets it.
struct MenuState {
    bool menu = false;
    bool help = false;
    bool quit = false;
};

// A function-local static, so every function here reads and changes the same state from frame to
// frame.
MenuState& menu_state() {
    static MenuState state;
    return state;
}

// The position is set again each frame and the size follows the contents, so the user can neither
// move nor resize these windows.
constexpr ImGuiWindowFlags fixed_window =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

// The pivot (0.5, 0.5) puts the window's middle on the free area's centre, every frame, so the
// window follows the free area when the legend's height changes.
void centre_next_window() {
    ImGui::SetNextWindowPos(ui::free_area().centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

// The controller's buttons, as the README's table gives them.
constexpr const char* button_table[][2] = {
    {"D-pad, left stick", "Move the focus, also from panel to panel"},
    {"A", "Press the focused button, tick a row or radio button, open a list; in a field, type"},
    {"B", "Cancel a question, close a message or a window; leave a list; up one folder"},
    {"X", "Select or unselect the focused roster row"},
    {"Y", "Preview changes"},
    {"LB / RB", "The previous / next part: top bar, roster, edit panel, write panel"},
    {"LT / RT", "On a number field: 1 less / 1 more (held: 10 at a time)"},
    {"Menu", "This menu: text size, these buttons, quit"},
};

// The width of the table's second column: its longest line, or what is left of nine tenths
// of the free width beside the first column, where the lines wrap.
float help_text_width(float first_column) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float longest = 0.0f;
    for (const auto& row : button_table) {
        longest = std::max(longest, ImGui::CalcTextSize(row[1]).x);
    }
    // Example: a free width of 1000, a first column of 150, a window padding of 8 and a cell
    // padding of 4 leave 900 - 150 - 16 - 16 = 718.
    const float left = ui::free_area().size.x * 0.9f - first_column - style.WindowPadding.x * 2.0f -
                       style.CellPadding.x * 4.0f;
    // The longest line is used when it fits, else the width left over. That result is never less
    // than eight font heights, so a very narrow area still wraps into a readable column.
    return std::max(std::min(longest, left), ImGui::GetFontSize() * 8.0f);
}

void show_help() {
    MenuState& m = menu_state();
    centre_next_window();
    const ui::FreeArea area = ui::free_area();
    // The window can grow no larger than the free area, so the table wraps inside it instead of
    // running under the legend.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), area.size);
    ImGui::Begin("Controller buttons###help", nullptr, fixed_window);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    float first = 0.0f;
    // The first column is as wide as the widest button name, so those names never wrap.
    for (const auto& row : button_table) first = std::max(first, ImGui::CalcTextSize(row[0]).x);
    const float second = help_text_width(first);
    if (ImGui::BeginTable("##buttons", 2,
                          ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg |
                              ImGuiTableFlags_BordersInnerV)) {
        ImGui::TableSetupColumn("##button", ImGuiTableColumnFlags_WidthFixed, first);
        ImGui::TableSetupColumn("##does", ImGuiTableColumnFlags_WidthFixed, second);
        for (const auto& row : button_table) {
            ImGui::TableNextColumn();
            ui::text(row[0]);
            ImGui::TableNextColumn();
            // The wrap position is measured from this cell's start, so the second column's lines
            // break at its fixed width.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + second);
            ui::text(row[1]);
            ImGui::PopTextWrapPos();
        }
        ImGui::EndTable();
    }
    // Any key answer closes the help, and the menu stays closed.
    if (ui::default_button("Close") || ui::window_key_answer() != Answer::none) m.help = false;
    ImGui::End();
}

void show_menu() {
    MenuState& m = menu_state();
    centre_next_window();
    ImGui::Begin("Menu###menu", nullptr, fixed_window);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::AlignTextToFramePadding();
    ui::text("Text size:");
    ImGui::SameLine();
    if (ui::button("Smaller")) ui::step_text_size(-1);
    ImGui::SameLine();
    // The factor is shown as a rounded percentage, e.g. 1.25 gives "125 %".
    const std::string percent =
        std::to_string(static_cast<int>(std::lround(ui::text_size() * 100.0f))) + " %";
    ui::text(percent);
    ImGui::SameLine();
    if (ui::button("Larger")) ui::step_text_size(1);
    // Opening the help closes the menu, so only one of the two windows shows at a time.
    if (ui::button("Controller buttons\u2026")) {
        m.help = true;
        m.menu = false;
    }
    if (ui::button("Quit Quillmere")) m.quit = true;
    // Only a `no` answer closes the menu, while the help window closes on any answer.
    if (ui::button("Close") || ui::window_key_answer() == Answer::no) m.menu = false;
    ImGui::End();
}

}  // namespace

void show_menu_windows() {
    MenuState& m = menu_state();
    if (ui::pad_menu_pressed()) {
        // Trace: with the menu open, the button closes it. With the help open, it closes the help
        // and leaves the menu shut. With neither open, it opens the menu.
        m.menu = !m.menu && !m.help;
        m.help = false;
    }
    if (m.menu) show_menu();
    if (m.help) show_help();
}

namespace ui {

// Stays true once set, so the loop sees the request on every later call.
bool quit_requested() {
    return menu_state().quit;
}

}  // namespace ui
}  // namespace qm
