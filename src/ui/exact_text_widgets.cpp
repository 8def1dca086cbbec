#include "ui/exact_text_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "diagnostics/item_probe.h"

namespace qm {

void combo_exact(const char* id, const std::string& value, std::string_view placeholder,
                 const std::function<void()>& rows) {
    if (ImGui::BeginCombo(id, nullptr, ImGuiComboFlags_CustomPreview)) {
        rows();
        ImGui::EndCombo();
    }
    probe_item(id);  // after the list: ImGui's last item is the drop-down again
    // The face goes after the list: drawn inside it, it would land in the list's own window.
    if (ImGui::BeginComboPreview()) {
        const std::string_view face = value.empty() ? placeholder : std::string_view(value);
        ImGui::TextUnformatted(face.data(), face.data() + face.size());
        ImGui::EndComboPreview();
    }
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
