#include "ui/panels.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets.h"

namespace qm {

void show_message_window(AppState& state) {
    if (!state.popup) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    // The title changes with the message; the ID after "###" keeps it one window.
    const std::string title = state.popup->title + "###message_window";
    ImGui::Begin(title.c_str(), nullptr, flags);
    // Shown last, so it stays above the other windows even after one of them was clicked.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PushTextWrapPos(viewport->Size.x * 0.8f);
    ui::text(state.popup->body);
    ImGui::PopTextWrapPos();
    if (ui::button("OK")) state.popup.reset();
    ImGui::End();
}

}  // namespace qm
