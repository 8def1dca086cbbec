#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/probe.h"

namespace qm::ui {

bool button(const char* label) {
    const bool clicked = ImGui::Button(label);
    probe_item(label);
    return clicked;
}

bool small_button(const char* label) {
    const bool clicked = ImGui::SmallButton(label);
    probe_item(label);
    return clicked;
}

bool radio(const char* label, bool active) {
    const bool clicked = ImGui::RadioButton(label, active);
    probe_item(label);
    return clicked;
}

bool selectable(const char* label, bool selected) {
    const bool clicked = ImGui::Selectable(label, selected);
    probe_item(label);
    return clicked;
}

bool text_field(const char* id, std::string& text, float width) {
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    const bool edited = ImGui::InputText(id, &text);
    probe_item(id);
    return edited;
}

bool text_combo(const char* id, std::string& value, const std::vector<std::string>& items,
                float width) {
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    bool chosen = false;
    const bool open = ImGui::BeginCombo(id, value.c_str());
    probe_item(id);
    if (open) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(items[i].c_str(), items[i] == value)) {
                value = items[i];
                chosen = true;
            }
            probe_item(items[i]);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return chosen;
}

void text(std::string_view text) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

void colored_text(std::string_view text, float r, float g, float b) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(r, g, b, 1.0f));
    ui::text(text);
    ImGui::PopStyleColor();
}

void heading(std::string_view text) {
    // The second font of the atlas, when there is one, is the larger heading face.
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFont* font = atlas->Fonts.Size > 1 ? atlas->Fonts[1] : nullptr;
    if (font) ImGui::PushFont(font);
    ui::text(text);
    if (font) ImGui::PopFont();
}

float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

}  // namespace qm::ui
