#include "ui/panels.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/save_lists.h"
#include "app/work.h"
#include "ui/controller.h"
#include "ui/flow_row.h"
#include "ui/keys.h"
#include "ui/metrics.h"
#include "ui/widgets.h"

namespace qm {
namespace {

void flow_button(ui::FlowRow& row, const char* label, FrameAction& action, FrameAction chosen) {
    row.next(ui::button_width(label));
    if (ui::button(label)) action = chosen;
}

}  // namespace

void show_top_bar(AppState& state, FrameAction& action) {
    // The folder, the save and the buttons that read or write files wait for running work;
    // "Manage backups…" only shows the backups.
    ImGui::BeginDisabled(work_running(state));
    ui::FlowRow row;
    row.next(ImGui::CalcTextSize("Folder:").x);
    ImGui::AlignTextToFramePadding();
    ui::text("Folder:");

    row.next(pt(380));
    ui::text_field("##folder", state.folder_text, pt(380));
    // The list follows a typed folder once the typing ends: Return, or leaving the field
    // after editing it, in whatever frame that happens.
    if (ImGui::IsItemDeactivatedAfterEdit() ||
        (ImGui::IsItemDeactivated() && ui::enter_pressed())) {
        refresh_save_lists(state);
    }

    flow_button(row, "Browse folder…", action, action::BrowseFolder{});
    // With nothing loaded the controller's focus starts on "Load", or here when there is no
    // save to load.
    if (!state.loaded && state.selected_save.empty()) ui::offer_start_focus();

    row.next(pt(130));
    ui::text_combo("##save", state.selected_save, state.save_files, pt(130));

    flow_button(row, "Open other file…", action, action::OpenOtherFile{});
    flow_button(row, "Load", action, action::Load{});
    if (!state.loaded && !state.selected_save.empty()) ui::offer_start_focus();

    row.next(ImGui::GetStyle().ItemSpacing.x + 1.0f);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);

    flow_button(row, "Back up now", action, action::BackUpNow{});
    ImGui::EndDisabled();
    flow_button(row, "Manage backups…", action, action::ManageBackups{});
}

}  // namespace qm
