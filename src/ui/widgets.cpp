#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <climits>

#include "diagnostics/item_probe.h"
#include "ui/controller.h"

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

bool selectable(const char* label, bool selected, int flags) {
    const bool clicked = ImGui::Selectable(label, selected, flags);
    probe_item(label);
    return clicked;
}

bool text_field(const char* id, std::string& text, float width) {
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    const bool edited = ImGui::InputText(id, &text);
    probe_item(id);
    note_text_field();
    return edited;
}

namespace {

// A square button as high as a field, left out of the controller's focus moves (the
// controller steps the field itself).
bool step_button(const char* sign, const char* field_id) {
    const std::string label = std::string(sign) + field_id;
    const float side = ImGui::GetFrameHeight();
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus, true);
    const bool clicked = ImGui::Button(label.c_str(), ImVec2(side, side));
    ImGui::PopItemFlag();
    probe_item(label);
    return clicked;
}

}  // namespace

bool number_field(const char* id, std::string& text, float width, NumberField field) {
    bool edited = text_field(id, text, width);
    mark_number_field();
    int step = pad_number_step();
    if (step_button("\u2212", id)) step -= 1;
    if (step_button("+", id)) step += 1;
    if (step != 0) {
        const std::string stepped = stepped_number(text, step, field);
        edited = edited || stepped != text;
        text = stepped;
    }
    return edited;
}

void clipped_rows(std::size_t count, const std::function<void(std::size_t)>& row) {
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(std::min<std::size_t>(count, INT_MAX)));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::PushID(i);
            row(static_cast<std::size_t>(i));
            ImGui::PopID();
        }
    }
}

bool text_combo(const char* id, std::string& value, const std::vector<std::string>& items,
                float width) {
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    bool chosen = false;
    if (ImGui::BeginCombo(id, value.c_str())) {
        clipped_rows(items.size(), [&](std::size_t i) {
            if (ImGui::Selectable(items[i].c_str(), items[i] == value)) {
                value = items[i];
                chosen = true;
            }
            probe_item(items[i]);
        });
        ImGui::EndCombo();
    }
    probe_item(id);  // after the list: ImGui's last item is the drop-down again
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

void wrapped_line(const char* id, std::string_view text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const char* begin = text.data();
    const char* end = begin + text.size();
    const float wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(begin, end, false, wrap);
    const ImVec2 at = window->DC.CursorPos;
    ImGui::ItemSize(size);
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    const bool shown =
        ImGui::ItemAdd(ImRect(at, ImVec2(at.x + size.x, at.y + size.y)), window->GetID(id));
    ImGui::PopItemFlag();
    if (!shown) return;
    ImGui::RenderTextWrapped(at, begin, end, wrap);
    probe_item(text);
}

void bounded_text(const char* id, std::string_view text, const BoxLimits& limits, bool wrap) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const float scrollbar = ImGui::GetStyle().ScrollbarSize;
    const ImVec2 size =
        ImGui::CalcTextSize(begin, end, false, wrap ? limits.max_width - scrollbar : -1.0f);
    // Room for the scrollbars the box shows when the text does not fit.
    const bool tall = size.y > limits.max_height;
    const bool wide = !wrap && size.x + (tall ? scrollbar : 0.0f) > limits.max_width;
    const float width = std::clamp(size.x + (tall ? scrollbar : 0.0f), limits.min_width,
                                   std::max(limits.min_width, limits.max_width));
    const float height = std::min(size.y + (wide ? scrollbar : 0.0f), limits.max_height);
    ImGui::BeginChild(id, ImVec2(width + 1.0f, height + 1.0f), false,
                      wrap ? 0 : ImGuiWindowFlags_HorizontalScrollbar);
    if (wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(begin, end);
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::EndChild();
}

void progress(std::string_view text, float fraction) {
    ui::text(text);
    ImGui::SameLine();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 at = window->DC.CursorPos;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImRect bar(at, ImVec2(at.x + width, at.y + ImGui::GetTextLineHeight()));
    ImGui::ItemSize(bar);
    if (!ImGui::ItemAdd(bar, window->GetID("##progress"))) return;
    const float rounding = ImGui::GetStyle().FrameRounding;
    ImGui::RenderFrame(bar.Min, bar.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), false, rounding);
    ImGui::RenderRectFilledRangeH(window->DrawList, bar, ImGui::GetColorU32(ImGuiCol_PlotHistogram),
                                  0.0f, std::clamp(fraction, 0.0f, 1.0f), rounding);
    probe_item(text);
}

bool default_button(const char* label) {
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const bool clicked = button(label);
    ImGui::SetItemDefaultFocus();  // where the controller's focus starts when the window opens
    ImGui::PopStyleColor();
    return clicked;
}

float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

}  // namespace qm::ui
