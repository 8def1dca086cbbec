// The chooser inside the window (app/chooser.h): the folder shown, its places, its list, and
// "Use this folder" / "Cancel". A (or a click) on a folder opens it, on a save file opens the
// save; B in the list goes up one folder, and at the top, or on the buttons, closes the
// chooser. Centred and fitted to the main window, so on a Steam Deck's screen at its scale
// every part of it is in view.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "core/paths.h"
#include "ui/action_controls.h"
#include "ui/controller.h"
#include "ui/drag_scroll.h"
#include "ui/exact_text_widgets.h"
#include "ui/flow_row.h"
#include "ui/keys.h"
#include "ui/legend.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr float most_width = 760.0f;  // points
const char* const up_label = "\u2191 Up one folder";
const char* const use_label = "Use this folder";

bool has_parent(const std::filesystem::path& folder) {
    return folder.has_relative_path() && folder.parent_path() != folder;
}

// One line of the list; a folder's name ends in "/". Returns true when chosen.
bool entry_row(const ChooserEntry& entry, ChooserPurpose purpose, bool focus_here, int index) {
    const bool choosable = entry.folder || purpose == ChooserPurpose::save_file;
    ImGui::PushID(index);
    ImGui::BeginDisabled(!choosable);  // a save folder's saves: shown, not chosen
    const bool chosen = selectable_exact(entry.folder ? entry.name + "/" : entry.name, false);
    ui::note_focus_kind(entry.folder ? ui::FocusKind::folder_row : ui::FocusKind::file_row);
    if (focus_here && choosable) ui::focus_here();
    ImGui::EndDisabled();
    ImGui::PopID();
    return chosen;
}

// The list fills the window down to its buttons; a new listing puts the controller's focus on
// the entry the chooser names (the folder just left, the chosen save), else on the first.
void entry_list(const AppState& state, FrameAction& action) {
    static std::size_t shown = 0;
    const Chooser& chooser = *state.chooser;
    if (!ImGui::BeginChild("##chooser_list", ImVec2(0.0f, -ImGui::GetFrameHeightWithSpacing()),
                           true)) {
        ImGui::EndChild();
        return;
    }
    const bool up = has_parent(chooser.folder);
    if (chooser.listed && (up || !chooser.entries.empty())) ui::offer_focus_entry();
    // A new listing: the focus goes to the entry named, else the first one that can be chosen,
    // else "Up".
    const bool anew = chooser.listed && chooser.shown != shown;
    if (anew) shown = chooser.shown;
    const auto choosable = [&chooser](const ChooserEntry& e) {
        return e.folder || chooser.purpose == ChooserPurpose::save_file;
    };
    const auto named = std::find_if(
        chooser.entries.begin(), chooser.entries.end(),
        [&](const ChooserEntry& e) { return choosable(e) && e.name == chooser.focus; });
    const auto first =
        named != chooser.entries.end()
            ? named
            : std::find_if(chooser.entries.begin(), chooser.entries.end(), choosable);
    const std::ptrdiff_t focus_at = anew ? first - chooser.entries.begin() : -1;
    if (ui::pad_list_back_pressed()) {
        action = up ? FrameAction(action::ChooserGo{chooser.folder.parent_path()})
                    : FrameAction(action::ChooserClose{});
    }
    // Going elsewhere waits while a listing (or other work) runs (app/actions.h).
    ImGui::BeginDisabled(!may_act(state, action::ChooserGo{}));
    if (up) {
        const bool clicked = ui::selectable(up_label, false);
        ui::note_focus_kind(ui::FocusKind::folder_row);
        if (anew && first == chooser.entries.end()) ui::focus_here();
        if (clicked) action = action::ChooserGo{chooser.folder.parent_path()};
    }
    if (!chooser.listed) {
        ui::text("Reading the folder\u2026");
    } else if (!chooser.problem.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ui::colored_text(chooser.problem, 1.0f, 128.0f / 255.0f, 128.0f / 255.0f);
        ImGui::PopTextWrapPos();
    } else if (chooser.entries.empty()) {
        ui::text(chooser.purpose == ChooserPurpose::save_file ? "(No folders or saves here)"
                                                              : "(No folders here)");
    }
    for (std::size_t i = 0; i < chooser.entries.size(); ++i) {
        const ChooserEntry& entry = chooser.entries[i];
        const bool focus_here = static_cast<std::ptrdiff_t>(i) == focus_at;
        if (!entry_row(entry, chooser.purpose, focus_here, static_cast<int>(i))) continue;
        if (entry.folder) {
            action = action::ChooserGo{entry.path};
        } else {
            action = action::ChooserChoose{entry.path};
        }
    }
    ImGui::EndDisabled();
    ui::drag_to_scroll();
    ImGui::EndChild();
}

void places_row(const AppState& state, FrameAction& action) {
    const Chooser& chooser = *state.chooser;
    if (chooser.places.empty()) return;
    ui::FlowRow row;
    row.next(ImGui::CalcTextSize("Go to:").x);
    ImGui::AlignTextToFramePadding();
    ui::text("Go to:");
    for (std::size_t i = 0; i < chooser.places.size(); ++i) {
        const Place& place = chooser.places[i];
        const std::string label = place.label + "##place" + std::to_string(i);
        row.next(ui::button_width(label.c_str()));
        ui::action_button(state, label.c_str(), action, action::ChooserGo{place.path});
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path_text(place.path).c_str());
    }
}

}  // namespace

void show_chooser_window(const AppState& state, FrameAction& action) {
    if (!state.chooser) return;
    const Chooser& chooser = *state.chooser;
    const ui::FreeArea area = ui::free_area();
    const ImVec2 size(std::min(area.size.x * 0.94f, pt(most_width)), area.size.y * 0.9f);
    ImGui::SetNextWindowPos(area.centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings;
    const std::string title = std::string(chooser_title(chooser.purpose)) + "###chooser";
    // Opaque: the roster's lines behind it would read as part of its list.
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    background.w = 1.0f;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::Begin(title.c_str(), nullptr, flags);
    ImGui::PopStyleColor();
    ui::name_after_title(title);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PushTextWrapPos(0.0f);
    ui::text("Folder: " + path_text(chooser.folder));
    ImGui::PopTextWrapPos();
    places_row(state, action);
    entry_list(state, action);

    const bool folder_wanted = chooser.purpose != ChooserPurpose::save_file;
    const Answer keys = ui::window_key_answer();
    if (folder_wanted) {
        const action::ChooserChoose use{chooser.folder};
        // A folder that could not be listed is no choice.
        ImGui::BeginDisabled(!chooser.listed || !chooser.problem.empty());
        ui::action_button(state, use_label, action, use, ui::ButtonLook::default_answer);
        ImGui::EndDisabled();
        if (keys == Answer::yes && chooser.listed && may_act(state, use)) action = use;
        ImGui::SameLine();
    }
    ui::action_button(state, "Cancel", action, action::ChooserClose{});
    if (keys == Answer::no) action = action::ChooserClose{};
    ImGui::End();
}

}  // namespace qm
