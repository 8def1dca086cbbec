#include "ui/style.h"

#include <imgui.h>

#include "ui/metrics.h"

namespace qm::ui {

void set_up_style(float scale) {
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    // Amber: no other part of the dark style uses it, so the focus stands out.
    style.Colors[ImGuiCol_NavHighlight] = ImVec4(1.0f, 0.76f, 0.0f, 1.0f);
    set_ui_scale(scale);
    style.ScaleAllSizes(scale);
}

}  // namespace qm::ui
