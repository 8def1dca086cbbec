#include "ui/frame.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "app/actions.h"
#include "app/backup_rows.h"
#include "app/loaded_file_watch.h"
#include "app/work.h"
#include "ui/controller.h"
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

// A full-width strip whose height follows its content; `pivot_y` 0 hangs it from `y`,
// 1 stands it on `y`. Returns its height.
template <class Draw>
float strip(const char* id, float y, float pivot_y, Draw draw) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = viewport->WorkSize.x;
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x, y), ImGuiCond_Always,
                            ImVec2(0.0f, pivot_y));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, pt(min_strip_height)),
                                        ImVec2(width, FLT_MAX));
    ImGui::Begin(id, nullptr, strip_flags);
    draw();
    const float height = ImGui::GetWindowHeight();
    ImGui::End();
    return height;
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

void panels(AppState& state, FrameAction& action) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 origin = viewport->WorkPos;
    const ImVec2 size = viewport->WorkSize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);

    const float top = strip("##top_panel", origin.y, 0.0f, [&] { show_top_bar(state, action); });
    const float bottom = origin.y + size.y;
    const float status = strip("##status_panel", bottom, 1.0f, [&] {
        // While work runs, its progress stands in for the status line.
        if (const std::optional<ProgressView> progress = work_progress(state)) {
            ui::progress(progress->text, progress->fraction);
            return;
        }
        ui::wrapped_line("##status", state.status);
    });
    const float change =
        strip("##change_panel", bottom - status, 1.0f, [&] { show_write_panel(state, action); });

    state.edit_panel_width = std::max(state.edit_panel_width, min_edit_width);
    const float edit_width =
        std::max(pt(min_edit_width), std::min(pt(state.edit_panel_width), size.x));
    const float middle_height = std::max(size.y - top - status - change, 1.0f);
    const Box edit{ImVec2(origin.x + size.x - edit_width, origin.y + top),
                   ImVec2(edit_width, middle_height)};
    fixed_panel("##edit_panel", edit, 0);
    show_change_form_panel(state);
    show_presets_panel(state, action);
    show_items_panel(state, action);
    ImGui::End();

    const Box central{ImVec2(origin.x, origin.y + top),
                      ImVec2(std::max(size.x - edit_width, 1.0f), middle_height)};
    fixed_panel("##central_panel", central,
                ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    show_roster_panel(state, action);
    ImGui::End();

    ImGui::PopStyleVar();
    edit_panel_handle(edit, state.edit_panel_width);
}

// The controller's shoulder buttons go round the panels, then the windows above them.
const ui::FocusRing& focus_ring() {
    static const ui::FocusRing ring{
        {"##top_panel", "##central_panel", "##edit_panel", "##change_panel", "Manage backups",
         "Confirm", "Restore backup", "###message_window"},
        4};
    return ring;
}

}  // namespace

void new_frame() {
    ui::begin_controller_frame(focus_ring());
    ImGui::NewFrame();
    ui::controller_frame_started(focus_ring());
}

void run_frame(AppState& state) {
    settle_work(state);  // a job that has ended shows its outcome in this frame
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
    show_message_window(state);
    ui::draw_focus_frame();
    if (ui::take_keyboard_request() && state.env.show_keyboard) state.env.show_keyboard();
}

}  // namespace qm
