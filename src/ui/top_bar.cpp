#include "ui/panels.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>

#include "app/save_lists.h"
#include "ui/action_controls.h"
#include "ui/controller.h"
#include "ui/flow_row.h"
#include "ui/keys.h"
#include "ui/metrics.h"
#include "ui/widgets.h"

namespace qm {
namespace {

void flow_button(const AppState& state, ui::FlowRow& row, const char* label, FrameAction& action,
                 FrameAction chosen) {
    row.next(ui::button_width(label));
    ui::action_button(state, label, action, std::move(chosen));
}

}  // namespace

void show_top_bar(AppState& state, FrameAction& action) {
    // The folder, the save and the buttons that read or write files wait for running work
    // (app/actions.h); "Manage backups…" only shows the backups.
    ui::FlowRow row;
    {
        const ui::JobFieldScope folder(state, JobField::folder);
        row.next(ImGui::CalcTextSize("Folder:").x);
        ImGui::AlignTextToFramePadding();
        ui::text("Folder:");

        row.next(pt(380));
        ui::text_field("##folder", state.folder_text, pt(380));
        // The list follows a typed folder once the typing ends: Return, or leaving the field
        // after editing it, in whatever frame that happens.
        if (ImGui::IsItemDeactivatedAfterEdit() ||
            (ImGui::IsItemDeactivated() && ui::enter_pressed())) {
            action = action::FolderEntered{};
        }
    }
    flow_button(state, row, "Browse folder…", action, action::BrowseFolder{});
    // With nothing loaded the controller's focus starts on "Load", or here when there is no
    // save to load.
    if (!state.loaded && state.selected_save.empty()) ui::offer_start_focus();

    row.next(pt(130));
    {
        const ui::JobFieldScope save(state, JobField::save_choice);
        if (save_lists_pending(state)) {
            // The chosen name may be the previous folder's: none shows until this folder's
            // listing has come.
            std::string none;
            ui::text_combo("##save", none, {}, pt(130));
        } else {
            ui::text_combo("##save", state.selected_save, state.save_files, pt(130));
        }
    }
    flow_button(state, row, "Open other file…", action, action::OpenOtherFile{});
    flow_button(state, row, "Load", action, action::Load{});
    if (!state.loaded && !state.selected_save.empty()) ui::offer_start_focus();

    row.next(ImGui::GetStyle().ItemSpacing.x + 1.0f);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);

    flow_button(state, row, "Back up now", action, action::BackUpNow{});
    flow_button(state, row, "Manage backups…", action, action::ManageBackups{});

    // An empty list of saves says why: its listing has not come yet (a slow or hung share),
    // or the folder could not be listed.
    if (save_lists_pending(state)) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ui::wrapped_line("##listing_saves", "Listing saves…");
        ImGui::PopStyleColor();
    } else if (!state.save_list_note.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ui::colored_text(state.save_list_note, 1.0f, 128.0f / 255.0f, 128.0f / 255.0f);
        ImGui::PopTextWrapPos();
    }
}

}  // namespace qm
