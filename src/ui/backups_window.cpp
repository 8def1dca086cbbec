// The "Manage backups" window. Its rows are kept between frames (app/backup_rows.h) and only
// the rows in view are drawn and counted, so a frame costs the same at any number of backups.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/backup_rows.h"
#include "app/backups.h"
#include "core/paths.h"
#include "ui/exact_text_widgets.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr float default_width = 520.0f;
constexpr float list_max_height = 220.0f;

void backup_list(AppState& state, const std::vector<std::filesystem::path>& backups,
                 std::int64_t now) {
    if (backups.empty()) return;
    const float rows_height =
        static_cast<float>(backups.size()) * ImGui::GetTextLineHeightWithSpacing();
    const float height = std::min(pt(list_max_height), rows_height);
    if (ImGui::BeginChild("##backup_list", ImVec2(0.0f, height))) {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(backups.size()));
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const auto index = static_cast<std::size_t>(row);
                const std::string label = backup_row_text(
                    backups[index], current_row_saves(state.backup_rows, index, now));
                ImGui::PushID(row);
                if (selectable_exact(label, state.selected_backup == index)) {
                    state.selected_backup = index;
                }
                ImGui::PopID();
            }
        }
    }
    ImGui::EndChild();
}

}  // namespace

void show_backups_window(AppState& state) {
    if (!state.show_backups) return;
    bool open = true;
    bool restore = false;
    ImGui::SetNextWindowSize(ImVec2(pt(default_width), 0.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Manage backups", &open)) {
        const std::int64_t now = wall_clock_ns();
        const std::vector<std::filesystem::path>& backups =
            current_backups(state.backup_rows, state.backup_dir, now);
        ui::text("Backup folder: " + path_text(state.backup_dir));
        if (backups.empty()) ui::text("(No backups yet)");
        backup_list(state, backups, now);
        restore = ui::button("Restore selected");
        ImGui::SameLine();
        if (ui::button("Open folder")) open_backup_folder(state);
    }
    ImGui::End();
    if (!open) state.show_backups = false;
    if (restore) request_restore(state, state.backup_rows.backups);
}

}  // namespace qm
