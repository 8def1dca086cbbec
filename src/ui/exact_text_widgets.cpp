#include "ui/exact_text_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/probe.h"

namespace qm {

bool begin_combo_exact(const char* id, std::string_view face) {
    const bool open = ImGui::BeginCombo(id, nullptr, ImGuiComboFlags_CustomPreview);
    probe_item(id);
    if (ImGui::BeginComboPreview()) {
        ImGui::TextUnformatted(face.data(), face.data() + face.size());
        ImGui::EndComboPreview();
    }
    return open;
}

bool selectable_exact(std::string_view text, bool selected) {
    const ImVec2 text_size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    // Where Selectable would put its label; its highlight reaches further out on both sides.
    const ImVec2 text_pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Selectable("##row", selected, 0, ImVec2(0.0f, text_size.y));
    ImGui::GetWindowDrawList()->AddText(text_pos, ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                                        text.data() + text.size());
    probe_item(text);
    return clicked;
}

}  // namespace qm
