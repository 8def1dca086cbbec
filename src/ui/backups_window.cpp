// The "Manage backups" window. Its rows are kept between frames (app/backup_rows.h) and only
// the rows in view are drawn and counted, so a frame costs the same at any number of backups;
// in the window the listing and counting run on the lister's thread, and the rows fill in as
// they come. The window grows with its list up to a limit, and its buttons stay in view.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/backup_rows.h"
#include "app/backup_summary.h"
#include "app/backups.h"
#include "core/paths.h"
#include "ui/action_controls.h"
#include "ui/controller.h"
#include "ui/drag_scroll.h"
#include "ui/exact_text_widgets.h"
#include "ui/legend.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr float default_width = 520.0f;
constexpr float min_width = 300.0f;
constexpr std::size_t min_rows_shown = 3;

// The height that shows `rows` rows below the folder line, with the line about the selected
// backup and the buttons under them.
float window_height(const std::string& folder_line, std::size_t rows, float width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float folder = ImGui::CalcTextSize(folder_line.c_str(), nullptr, false,
                                             width - style.WindowPadding.x * 2.0f)
                             .y;
    const float list =
        static_cast<float>(std::max(rows, std::size_t{1})) * ImGui::GetTextLineHeightWithSpacing();
    return ImGui::GetFrameHeight() + style.WindowPadding.y * 2.0f + folder + list +
           ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeight() +
           style.ItemSpacing.y * 3.0f;
}

// The window grows with its list up to most of the main window, and is placed anew when it
// opens; the user may still resize it, and the list gives way to the buttons.
void place_window(const std::string& folder_line, std::size_t rows) {
    static std::size_t rows_sized_for = 0;
    const ui::FreeArea area = ui::free_area();
    const ImGuiWindow* existing = ImGui::FindWindowByName("Manage backups");
    const bool appearing = existing == nullptr || !existing->WasActive;
    const float width = appearing ? pt(default_width) : existing->Size.x;
    const float most = area.size.y * 0.8f;
    ImGui::SetNextWindowSizeConstraints(
        ImVec2(std::min(pt(min_width), area.size.x),
               std::min(window_height(folder_line, min_rows_shown, width), most)),
        ImVec2(FLT_MAX, FLT_MAX));
    if (appearing || rows != rows_sized_for) {
        ImGui::SetNextWindowSize(
            ImVec2(width, std::min(window_height(folder_line, rows, width), most)));
        rows_sized_for = rows;
    }
    if (appearing) {
        ImGui::SetNextWindowPos(area.centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    }
}

void backup_list(AppState& state, const std::vector<std::filesystem::path>& backups,
                 std::int64_t now, float below) {
    // The manager opens before its rows are listed: the first rows to show take the focus.
    static bool rows_awaited = false;
    if (ImGui::IsWindowAppearing()) rows_awaited = true;
    // All the height the line and the buttons below it leave.
    const float list_height = -(ImGui::GetFrameHeightWithSpacing() + below);
    if (ImGui::BeginChild("##backup_list", ImVec2(0.0f, list_height))) {
        if (!backups.empty()) {
            ui::offer_focus_entry(std::exchange(rows_awaited, false));
        }
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(backups.size()));
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const auto index = static_cast<std::size_t>(row);
                const std::string label = backup_row_text(
                    backups[index], current_row_saves(state.backup_rows, index, now));
                ImGui::PushID(row);
                const std::filesystem::path name = backups[index].filename();
                if (selectable_exact(label, state.selected_backup == name)) {
                    state.selected_backup = name;
                }
                ImGui::PopID();
            }
        }
        ui::drag_to_scroll();
    }
    ImGui::EndChild();
}

}  // namespace

void show_backups_window(AppState& state, FrameAction& action) {
    if (!state.show_backups) {
        backup_rows_drawn(state.backup_rows);  // a closed manager asks nothing
        return;
    }
    bool open = true;
    const std::int64_t now = wall_clock_ns();
    const std::vector<std::filesystem::path>& backups =
        current_backups(state.backup_rows, state.backup_dir, now);
    (void)selected_row(state, backups);  // a selected backup that is gone is no longer selected
    const std::string folder_line = "Backup folder: " + path_text(state.backup_dir);
    place_window(folder_line, backups.size());
    if (ImGui::Begin("Manage backups", &open)) {
        ImGui::PushTextWrapPos(0.0f);
        ui::text(folder_line);
        ImGui::PopTextWrapPos();
        if (!backups_listed(state.backup_rows, state.backup_dir))
            ui::text("Listing backups\u2026");
        else if (backups.empty())
            ui::text("(No backups yet)");
        // What restoring the selected backup would change, compared off the window's thread.
        const std::string summary = selected_backup_summary(state);
        const float summary_height =
            ImGui::CalcTextSize(summary.c_str(), nullptr, false, ImGui::GetContentRegionAvail().x)
                .y +
            ImGui::GetStyle().ItemSpacing.y;
        backup_list(state, backups, now, summary_height);
        ui::wrapped_line("##summary", summary);
        // Restoring (its question reads the backup's record), and creating the backup folder,
        // wait for running work.
        ui::action_button(state, "Restore selected", action, action::RestoreSelected{});
        ImGui::SameLine();
        ui::action_button(state, "Open folder", action, action::OpenBackupFolder{});
    }
    const bool cancel = ui::pad_cancel_pressed();  // the controller's B closes it
    ImGui::End();
    backup_rows_drawn(state.backup_rows);  // what this frame asked about the rows in view
    if (!open || cancel) state.show_backups = false;
}

}  // namespace qm
