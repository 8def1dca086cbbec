/*
 * Builds and draws the controller legend. current_legend_context reads ImGui's focus and popup
 * state to classify the front window and the focused control. legend_entries turns that into pairs
 * of button and action, and draw_legend lays them out as wrapping key caps, keeping a copy for
 * last_legend. The legend's height is noted each frame so that free_area can centre things in the
 * space above it.
 */
#include "ui/legend.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "ui/widgets.h"

namespace qm::ui {
namespace {

std::vector<LegendEntry>& shown() {
    static std::vector<LegendEntry> entries;
    return entries;
}

// What A does to the focused control.
const char* a_does(FocusKind focus) {
    // There is no default case: button and none leave the switch and get the generic "Press".
    switch (focus) {
        case FocusKind::text_field:
            return "Type";
        case FocusKind::number_field:
            return "Type";
        case FocusKind::drop_down:
            return "Open list";
        case FocusKind::choice:
            return "Choose";
        case FocusKind::radio:
            return "Choose";
        case FocusKind::roster_row:
            return "Select row";
        case FocusKind::list_row:
            return "Select";
        case FocusKind::folder_row:
            return "Open folder";
        case FocusKind::file_row:
            return "Open save";
        case FocusKind::button:
        case FocusKind::none:
            break;
    }
    return "Press";
}

// The push order is the legend's left-to-right order: A first, then extras for the context, then Y
// and LB/RB in every case.
void panel_entries(const LegendContext& c, std::vector<LegendEntry>& out) {
    out.push_back({"A", a_does(c.focus)});
    if (c.in_list) out.push_back({"B", "Leave list"});
    if (c.focus == FocusKind::roster_row) out.push_back({"X", "Select row"});
    if (c.focus == FocusKind::number_field) out.push_back({"LT/RT", "\u22121 / +1"});
    out.push_back({"Y", "Preview"});
    out.push_back({"LB/RB", "Panels"});
}

void window_entries(const LegendContext& c, std::vector<LegendEntry>& out) {
    // panel adds nothing here, and legend_entries calls this only for the other fronts.
    switch (c.front) {
        case FrontWindow::message:
            out.push_back({"A", "OK"});
            out.push_back({"B", "OK"});
            return;
        case FrontWindow::question:
            out.push_back({"A", a_does(c.focus)});
            out.push_back({"B", "Cancel"});
            return;
        case FrontWindow::chooser:
            out.push_back({"A", a_does(c.focus)});
            // B goes up a folder only inside the chooser's list and only when the folder has a
            // parent; otherwise it closes the window.
            out.push_back({"B", c.in_list && c.can_go_up ? "Up a folder" : "Close"});
            return;
        case FrontWindow::backups:
            out.push_back({"A", a_does(c.focus)});
            out.push_back({"B", c.in_list ? "Leave list" : "Close"});
            out.push_back({"LB/RB", "Panels"});
            return;
        case FrontWindow::menu:
            out.push_back({"A", a_does(c.focus)});
            out.push_back({"B", "Close"});
            return;
        case FrontWindow::panel:
            return;
    }
}

// A key cap: the button's name in a rounded box.
void key_cap(const char* button) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text = ImGui::CalcTextSize(button);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 pad(style.FramePadding.x, style.FramePadding.y);
    // The padding goes on both sides: for example, text 20 wide with a padding of 4 gives a cap 28
    // wide.
    const ImVec2 size(text.x + pad.x * 2.0f, text.y + pad.y * 2.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y),
                        ImGui::GetColorU32(ImGuiCol_Button), size.y * 0.5f);
    draw->AddText(ImVec2(at.x + pad.x, at.y + pad.y), ImGui::GetColorU32(ImGuiCol_Text), button);
    // The draw-list calls do not move the cursor, so Dummy advances it by the cap's size.
    ImGui::Dummy(size);
}

}  // namespace

std::vector<LegendEntry> legend_entries(const LegendContext& c) {
    std::vector<LegendEntry> out;
    // While typing, only B is offered; the D-pad and Menu entries are left out.
    if (c.typing) {
        out.push_back({"B", "Stop typing"});
        return out;
    }
    out.push_back({"D-pad", "Move"});
    // An open popup, such as a drop-down list, replaces the window's own entries.
    if (c.list_open) {
        out.push_back({"A", "Choose"});
        out.push_back({"B", "Close list"});
        return out;
    }
    if (c.front == FrontWindow::panel) {
        panel_entries(c, out);
    } else {
        window_entries(c, out);
    }
    out.push_back({"Menu", "Menu"});
    return out;
}

LegendContext current_legend_context() {
    const ImGuiContext& g = *GImGui;
    LegendContext c;
    c.focus = focused_kind();
    c.typing = typing();
    c.list_open = g.OpenPopupStack.Size > 0;
    // With no focused window, front keeps LegendContext's default value and in_list stays false.
    if (!g.NavWindow) return c;
    const ImGuiWindow* root = g.NavWindow->RootWindow;
    // Focus in a child window below its root is taken as being inside a list.
    c.in_list = g.NavWindow != root;
    const auto named = [root](const char* name) { return ImGui::FindWindowByName(name) == root; };
    if (named("Manage backups")) {
        c.front = FrontWindow::backups;
    } else if (named("Confirm") || named("Restore backup")) {
        c.front = FrontWindow::question;
    } else if (named("###message_window")) {
        c.front = FrontWindow::message;
    } else if (named("###chooser")) {
        c.front = FrontWindow::chooser;
    } else if (named("###menu") || named("###help")) {
        c.front = FrontWindow::menu;
    }
    return c;
}

void draw_legend(const std::vector<LegendEntry>& entries) {
    // The entries are stored before drawing, so last_legend returns exactly what this frame
    // showed.
    shown() = entries;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float gap = style.ItemSpacing.x * 3.0f;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    bool first = true;
    for (const LegendEntry& entry : entries) {
        // The width is measured the same way key_cap sizes its box, plus the action's text, to
        // test whether the entry fits.
        const float cap = ImGui::CalcTextSize(entry.button.c_str()).x + style.FramePadding.x * 2.0f;
        const float width =
            cap + style.ItemInnerSpacing.x + ImGui::CalcTextSize(entry.does.c_str()).x;
        if (!first) {
            ImGui::SameLine(0.0f, gap);
            // An entry whose cap and text would cross the content's right edge starts a new line;
            // the first entry never wraps.
            if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
        }
        first = false;
        key_cap(entry.button.c_str());
        ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
        ImGui::AlignTextToFramePadding();
        ui::text(entry.does);
    }
}

const std::vector<LegendEntry>& last_legend() {
    return shown();
}

namespace {
// Set once per frame by the panel layout, and 0 when no legend is drawn.
float legend_bar_height = 0.0f;
}  // namespace

void note_legend_height(float height) {
    legend_bar_height = height;
}

FreeArea free_area() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The height never drops below 1, even when the legend is as tall as the work area.
    const ImVec2 size(viewport->WorkSize.x,
                      std::max(viewport->WorkSize.y - legend_bar_height, 1.0f));
    // Returns the centre and the size of the free area. For example, a work area at y 0 with
    // height 800 and a legend 60 high gives a centre y of 370.
    return {ImVec2(viewport->WorkPos.x + size.x * 0.5f, viewport->WorkPos.y + size.y * 0.5f), size};
}

}  // namespace qm::ui
