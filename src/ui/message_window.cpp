#include "ui/legend.h"
#include "ui/panels.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/glyph_use.h"
#include "ui/keys.h"
#include "ui/widgets.h"

namespace qm {

void show_message_window(AppState& state) {
    if (!state.popup) return;
    const ui::FreeArea area = ui::free_area();
    ImGui::SetNextWindowPos(area.centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    // The title changes with the message; the ID after "###" keeps it one window.
    const std::string title = state.popup->title + "###message_window";
    ui::note_text(state.popup->title);
    ImGui::Begin(title.c_str(), nullptr, flags);
    ui::name_after_title(title);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Shown last, so it stays above the other windows even after one of them was clicked.
    ImGui::BringWindowToDisplayFront(window);
    // A long message scrolls inside the window; the window and its "OK" stay in view.
    ui::bounded_text("##body", state.popup->body, {0.0f, area.size.x * 0.8f, area.size.y * 0.6f},
                     true);
    // Enter and Escape both mean "OK": it is the only answer.
    if (ui::default_button("OK") || ui::window_key_answer() != Answer::none) state.popup.reset();
    ImGui::End();
}

}  // namespace qm
