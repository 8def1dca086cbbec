/*
 * Wraps ImGui widgets so that each one passes its text to note_text, then reports itself to
 * probe_item and note_focus_kind right after the ImGui call, while ImGui's last item is still that
 * widget. Number fields add two step buttons that the controller's focus skips, add the
 * controller's own step to theirs, and rewrite the text through stepped_number. Long lists go
 * through clipped_rows, which builds only the visible rows with ImGuiListClipper. text_combo uses
 * it with the current entry always built, so the list can open on it. wrapped_line and progress
 * place their items by hand with ItemSize and ItemAdd.
 */
#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <climits>

#include "diagnostics/item_probe.h"
#include "ui/controller.h"
#include "ui/drag_scroll.h"
#include "ui/glyph_use.h"
#include "ui/metrics.h"

namespace qm::ui {

bool button(const char* label) {
    note_text(label);
    const bool clicked = ImGui::Button(label);
    probe_item(label);
    note_focus_kind(FocusKind::button);
    return clicked;
}

bool small_button(const char* label) {
    note_text(label);
    const bool clicked = ImGui::SmallButton(label);
    probe_item(label);
    note_focus_kind(FocusKind::button);
    return clicked;
}

bool radio(const char* label, bool active) {
    note_text(label);
    const bool clicked = ImGui::RadioButton(label, active);
    probe_item(label);
    note_focus_kind(FocusKind::radio);
    return clicked;
}

bool selectable(const char* label, bool selected, int flags) {
    note_text(label);
    const bool clicked = ImGui::Selectable(label, selected, flags);
    // The probe is told whether the row spans all columns, as its hit area then does.
    probe_item(label, (flags & ImGuiSelectableFlags_SpanAllColumns) != 0);
    note_focus_kind(FocusKind::list_row);
    return clicked;
}

bool text_field(const char* id, std::string& text, float width) {
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    const bool edited = ImGui::InputText(id, &text);
    note_text(text);  // what was typed or pasted is drawn from the next frame on
    probe_item(id);
    note_text_field();
    note_focus_kind(FocusKind::text_field);
    return edited;
}

float number_width(int characters) {
    const float digit = ImGui::CalcTextSize("0").x;
    const float sign = std::max(ImGui::CalcTextSize("+").x, ImGui::CalcTextSize("-").x);
    // One digit's room more, for the caret at the end.
    return sign + digit * static_cast<float>(characters) + ImGui::GetStyle().FramePadding.x * 2.0f;
}

float step_button_side() {
    // At touch scale the side is at least touch_side_points (through pt); otherwise it is the
    // frame height.
    return std::max(ImGui::GetFrameHeight(), touch_scale() ? pt(touch_side_points) : 0.0f);
}

namespace {

// A square button beside a number field, left out of the controller's focus moves (LT and RT
// step the field itself).
bool step_button(const char* sign, const char* field_id, float gap) {
    // The sign plus the field's ID gives each field's buttons their own ImGui ID: "+" with "##qty"
    // gives "+##qty", which still shows only "+".
    const std::string label = std::string(sign) + field_id;
    const float side = step_button_side();
    ImGui::SameLine(0.0f, gap);
    // Only this button is kept out of navigation; popping the flag right after keeps later items
    // reachable.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus, true);
    const bool clicked = ImGui::Button(label.c_str(), ImVec2(side, side));
    ImGui::PopItemFlag();
    probe_item(label);
    return clicked;
}

}  // namespace

bool number_field(const char* id, std::string& text, int characters, NumberField field) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float side = step_button_side();
    // The field as high as its buttons, so the row lines up and the field is as easy to touch.
    const float padding_y = std::max(style.FramePadding.y, (side - ImGui::GetFontSize()) * 0.5f);
    // The taller padding covers the field and both buttons and is popped only after them, so the
    // whole row has one height.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, padding_y));
    bool edited = text_field(id, text, number_width(characters));
    note_focus_kind(FocusKind::number_field);
    mark_number_field();
    // The controller's step comes first, and each button adds to it: a pad step of 1 with "+"
    // clicked gives 2, and "−" with "+" in one frame cancel out.
    int step = pad_number_step();
    const float gap = touch_scale() ? pt(touch_gap_points) : style.ItemInnerSpacing.x;
    if (step_button("\u2212", id, gap)) step -= 1;
    if (step_button("+", id, gap)) step += 1;
    ImGui::PopStyleVar();
    if (step != 0) {
        const std::string stepped = stepped_number(text, step, field);
        // A step that leaves the text as it was does not count as an edit; typing in this frame
        // still does.
        edited = edited || stepped != text;
        text = stepped;
    }
    return edited;
}

float number_field_width(int characters) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float gap = touch_scale() ? pt(touch_gap_points) : style.ItemInnerSpacing.x;
    // Matches the row's layout of field, gap, "−", gap, "+": for example, a field of 60 with gaps
    // of 4 and sides of 20 gives 60 + 8 + 40 = 108.
    return number_width(characters) + gap * 2.0f + step_button_side() * 2.0f;
}

void clipped_rows(std::size_t count, const std::function<void(std::size_t)>& row,
                  std::optional<std::size_t> keep) {
    ImGuiListClipper clipper;
    // The clipper counts in int, so a longer list is cut at INT_MAX rows.
    clipper.Begin(static_cast<int>(std::min<std::size_t>(count, INT_MAX)));
    // A keep index past the end or beyond int's range is ignored rather than forced.
    if (keep && *keep < count && *keep < INT_MAX) {
        const int index = static_cast<int>(*keep);
        clipper.ForceDisplayRangeByIndices(index, index + 1);
    }
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            // The row index scopes the ID, so rows with equal labels do not clash.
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
    note_text(value);
    if (ImGui::BeginCombo(id, value.c_str())) {
        // With duplicate entries, the first match is the one kept in view, but every equal line is
        // drawn as current.
        const auto chosen_line = std::find(items.begin(), items.end(), value);
        const std::optional<std::size_t> keep =
            chosen_line == items.end()
                ? std::nullopt
                : std::optional<std::size_t>(static_cast<std::size_t>(chosen_line - items.begin()));
        clipped_rows(
            items.size(),
            [&](std::size_t i) {
                note_text(items[i]);
                const bool current = items[i] == value;
                if (ImGui::Selectable(items[i].c_str(), current)) {
                    value = items[i];
                    chosen = true;
                }
                if (current) ImGui::SetItemDefaultFocus();  // the list opens on the current line
                probe_item(items[i]);
                note_focus_kind(FocusKind::choice);
            },
            keep);
        drag_to_scroll();
        ImGui::EndCombo();
    }
    probe_item(id);  // after the list: ImGui's last item is the drop-down again
    note_focus_kind(FocusKind::drop_down);
    return chosen;
}

void text(std::string_view text) {
    note_text(text);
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
    // With only one font loaded, the heading is drawn in the normal font.
    ImFont* font = atlas->Fonts.Size > 1 ? atlas->Fonts[1] : nullptr;
    if (font) ImGui::PushFont(font);
    ui::text(text);
    if (font) ImGui::PopFont();
}

void wrapped_line(const char* id, std::string_view text) {
    note_text(text);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const char* begin = text.data();
    const char* end = begin + text.size();
    // A wrap width of 0 or less turns wrapping off in CalcTextSize, so a zero-width region still
    // wraps at 1.
    const float wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(begin, end, false, wrap);
    const ImVec2 at = window->DC.CursorPos;
    // ItemSize reserves the space even when the line is out of view, so scrolling and layout stay
    // right; ItemAdd then reports whether it is visible.
    ImGui::ItemSize(size);
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    const bool shown =
        ImGui::ItemAdd(ImRect(at, ImVec2(at.x + size.x, at.y + size.y)), window->GetID(id));
    ImGui::PopItemFlag();
    // A clipped line is neither drawn nor probed.
    if (!shown) return;
    ImGui::RenderTextWrapped(at, begin, end, wrap);
    probe_item(text);
}

void bounded_text(const char* id, std::string_view text, const BoxLimits& limits, bool wrap) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    note_text(text);
    const float scrollbar = ImGui::GetStyle().ScrollbarSize;
    // When wrapping, lines break short of max_width by a scrollbar's width, leaving room for the
    // vertical bar; -1 measures without wrapping.
    const ImVec2 size =
        ImGui::CalcTextSize(begin, end, false, wrap ? limits.max_width - scrollbar : -1.0f);
    // Room for the scrollbars the box shows when the text does not fit.
    const bool tall = size.y > limits.max_height;
    const bool wide = !wrap && size.x + (tall ? scrollbar : 0.0f) > limits.max_width;
    // For example, text of 300×500 with limits 100/400/200 and a scrollbar of 14: tall, width 314,
    // not wide, height 200. The max() keeps clamp valid when max_width is below min_width.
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
    // The bar takes the rest of the line, one text line high.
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
    // The colour is pushed before button() and popped after SetItemDefaultFocus, which acts on the
    // button just added.
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const bool clicked = button(label);
    ImGui::SetItemDefaultFocus();  // where the controller's focus starts when the window opens
    ImGui::PopStyleColor();
    return clicked;
}

void name_after_title(const std::string& title) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // An unchanged title costs no copy, so a name that already matches is left alone every frame.
    if (title == window->Name) return;
    std::size_t size = static_cast<std::size_t>(window->NameBufLen);
    // ImStrdupcpy reuses the buffer when it is large enough, otherwise reallocates, and writes the
    // new capacity back into size; NameBufLen must follow it.
    window->Name = ImStrdupcpy(window->Name, &size, title.c_str());
    window->NameBufLen = static_cast<int>(size);
}

float button_width(const char* label) {
    // Passing true stops the measure at "##", so hidden ID suffixes add no width.
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

}  // namespace qm::ui
