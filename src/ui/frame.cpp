#include "ui/frame.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "app/actions.h"
#include "app/backup_rows.h"
#include "app/loaded_file_watch.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "ui/controller.h"
#include "ui/legend.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

// ImGui 1.86 has no docked panels: each panel is a fixed, undecorated window laid out from
// the viewport every frame.
constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;
constexpr ImGuiWindowFlags strip_flags = panel_flags | ImGuiWindowFlags_AlwaysAutoResize;

constexpr float min_strip_height = 20.0f;
constexpr float min_edit_width = 300.0f;

struct Box {
    ImVec2 pos;
    ImVec2 size;
};

// A strip whose height follows its content, up to `most` (then it scrolls); `pivot_y` 0
// hangs it from `y`, 1 stands it on `y`. Returns its height.
struct StripPlace {
    float x;
    float y;
    float pivot_y;
    float width;
    float most = FLT_MAX;
    ImGuiWindowFlags extra = 0;
};
template <class Draw>
float strip(const char* id, const StripPlace& place, Draw draw) {
    ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Always,
                            ImVec2(0.0f, place.pivot_y));
    const float least = std::min(pt(min_strip_height), place.most);
    ImGui::SetNextWindowSizeConstraints(ImVec2(place.width, least),
                                        ImVec2(place.width, place.most));
    ImGui::Begin(id, nullptr, strip_flags | place.extra);
    draw();
    const float height = ImGui::GetWindowHeight();
    ImGui::End();
    return height;
}

// Across the full width of the window.
template <class Draw>
float full_strip(const char* id, float y, float pivot_y, Draw draw, ImGuiWindowFlags extra = 0) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    return strip(id, {viewport->WorkPos.x, y, pivot_y, viewport->WorkSize.x, FLT_MAX, extra}, draw);
}

void fixed_panel(const char* id, const Box& box, ImGuiWindowFlags extra) {
    ImGui::SetNextWindowPos(box.pos);
    ImGui::SetNextWindowSize(box.size);
    ImGui::Begin(id, nullptr, panel_flags | extra);
}

// A thin handle over the edit panel's left edge; dragging it resizes the panel. Unlike the
// panels (which ImGui keeps behind every other window) it may come to the front.
void edit_panel_handle(const Box& edit, float& width_points) {
    const float width = pt(6);
    ImGui::SetNextWindowPos(ImVec2(edit.pos.x - pt(2), edit.pos.y));
    ImGui::SetNextWindowSize(ImVec2(width, edit.size.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##edit_panel_handle", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::InvisibleButton("##drag", ImVec2(width, std::max(edit.size.y, 1.0f)));
    if (ImGui::IsItemActive()) width_points -= ImGui::GetIO().MouseDelta.x / ui_scale();
    if (ImGui::IsItemActive() || ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
}

// Where the change panel goes. Below the roster and the edit panel across the window while
// that leaves the roster 8 rows; else (a large text size on a small screen) in the right-hand
// column under the edit panel, so the roster keeps the height. The choice is made from the
// last frame's heights and kept while the window's size and the text size stay.
struct Layout {
    bool column = false;
    ImVec2 size;
    float scale = 0.0f;
    float across_change_height = 0.0f;  // the change panel's height across the window
};

Layout& layout() {
    static Layout kept;
    return kept;
}

constexpr std::size_t least_roster_rows = 8;

void status_line(const AppState& state) {
    // While work runs, its progress stands in for the status line.
    if (const std::optional<ProgressView> progress = work_progress(state)) {
        ui::progress(progress->text, progress->fraction);
        return;
    }
    ui::wrapped_line("##status", state.status);
}

void edit_panel(AppState& state, FrameAction& action, const Box& box) {
    fixed_panel("##edit_panel", box, 0);
    show_change_form_panel(state);
    show_presets_panel(state, action);
    show_items_panel(state, action);
    ImGui::End();
}

void panels(AppState& state, FrameAction& action) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 origin = viewport->WorkPos;
    const ImVec2 size = viewport->WorkSize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);

    const float top =
        full_strip("##top_panel", origin.y, 0.0f, [&] { show_top_bar(state, action); });
    float bottom = origin.y + size.y;
    float legend = 0.0f;
    // Shown while a gamepad is connected, so that a click does not move the panels under it.
    if (ui::gamepad_connected()) {
        ui::LegendContext context = ui::current_legend_context();
        context.can_go_up = state.chooser && state.chooser->folder.has_relative_path();
        const std::vector<ui::LegendEntry> entries = ui::legend_entries(context);
        // Only shows: it never takes the focus or a click.
        legend = full_strip(
            "##legend", bottom, 1.0f, [&] { ui::draw_legend(entries); },
            ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                ImGuiWindowFlags_NoInputs);
        bottom -= legend;
    }
    ui::note_legend_height(legend);
    bottom -= full_strip("##status_panel", bottom, 1.0f, [&] { status_line(state); });

    Layout& kept = layout();
    if (kept.size.x != size.x || kept.size.y != size.y || kept.scale != ui_scale()) {
        kept = Layout{false, size, ui_scale(), 0.0f};  // measured anew
    }
    const float roster_needs = roster_panel_height(least_roster_rows);
    state.edit_panel_width = std::max(state.edit_panel_width, min_edit_width);
    float edit_width = std::max(pt(min_edit_width), std::min(pt(state.edit_panel_width), size.x));
    // The stat grid two to a row, with the step buttons made for a finger (from the Deck's
    // scale up), as far as 40 % of the window allows; the roster keeps the rest.
    edit_width = std::max(edit_width, std::min(change_form_two_stats_width(), size.x * 0.4f));
    if (kept.column) {
        // Wide enough for the write panel's widest control, as far as 60 % of the window allows.
        edit_width = std::max(edit_width, std::min(write_panel_least_width(), size.x * 0.6f));
    }
    const float right = origin.x + size.x - edit_width;
    float change = 0.0f;
    float middle_bottom = bottom;
    if (!kept.column) {
        change =
            full_strip("##change_panel", bottom, 1.0f, [&] { show_write_panel(state, action, 5); });
        kept.across_change_height = change;
        middle_bottom = bottom - change;
        kept.column = middle_bottom - (origin.y + top) < roster_needs;
    } else if (bottom - kept.across_change_height - (origin.y + top) >= roster_needs) {
        kept.column = false;  // the window grew, or the legend went: across again next frame
    }
    const float middle_top = origin.y + top;
    const float middle_height = std::max(middle_bottom - middle_top, 1.0f);
    Box edit{ImVec2(right, middle_top), ImVec2(edit_width, middle_height)};
    if (kept.column && change == 0.0f) {
        // A shorter preview box (it scrolls), so that the write controls show whole.
        change = strip("##change_panel", {right, bottom, 1.0f, edit_width, middle_height * 0.65f},
                       [&] { show_write_panel(state, action, 2); });
        edit.size.y = std::max(middle_height - change, 1.0f);
    }
    edit_panel(state, action, edit);

    const Box central{ImVec2(origin.x, middle_top),
                      ImVec2(std::max(size.x - edit_width, 1.0f), middle_height)};
    fixed_panel("##central_panel", central,
                ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    show_roster_panel(state, action);
    ImGui::End();

    ImGui::PopStyleVar();
    edit_panel_handle(edit, state.edit_panel_width);
}

// The controller's shoulder buttons go round the panels, then the windows above them.
// A window that asks something keeps the focus until it is answered; the menu comes first.
const ui::FocusRing& focus_ring() {
    static const ui::FocusRing ring{
        {"##top_panel", "##central_panel", "##edit_panel", "##change_panel", "Manage backups"},
        4,
        {"###menu", "###help", "###message_window", "Confirm", "Restore backup", "###chooser"}};
    return ring;
}

}  // namespace

void new_frame() {
    ui::begin_controller_frame(focus_ring());
    ImGui::NewFrame();
    ui::controller_frame_started(focus_ring());
}

void run_frame(AppState& state) {
    settle_work(state);        // a job that has ended shows its outcome in this frame
    settle_save_lists(state);  // so does a listing of the save folder that has come
    state.controller_in_use = ui::controller_in_use();
    look_at_loaded_file(state, wall_clock_ns());  // another program may have changed it
    FrameAction action;
    panels(state, action);
    perform_frame_action(state, action);
    FrameAction answer;
    show_confirm_window(state, answer);
    perform_frame_action(state, answer);
    FrameAction in_manager;
    show_backups_window(state, in_manager);
    perform_frame_action(state, in_manager);
    FrameAction in_chooser;
    show_chooser_window(state, in_chooser);
    perform_frame_action(state, in_chooser);
    show_message_window(state);
    show_menu_windows();
    ui::draw_focus_frame();
    if (ui::take_keyboard_request() && state.env.show_keyboard) state.env.show_keyboard();
}

}  // namespace qm
