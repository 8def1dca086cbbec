#include "ui/line_box.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "diagnostics/item_probe.h"

namespace qm::ui {
namespace {

// Lines moved by one press of the D-pad.
constexpr float lines_per_step = 3.0f;

// One line of text with an ID of its own, so the probe can tell lines apart.
void line(const std::string& text, int index) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const char* begin = text.data();
    const char* end = begin + text.size();
    const ImVec2 size = ImGui::CalcTextSize(begin, end);
    const ImVec2 at = window->DC.CursorPos;
    const ImRect box(at, ImVec2(at.x + size.x, at.y + size.y));
    ImGui::ItemSize(size);
    if (!ImGui::ItemAdd(box, window->GetID(index))) return;
    ImGui::RenderText(at, begin, end, false);
    probe_item(text);
}

// While the focus is anywhere in the box's window (its buttons), the D-pad scrolls the box.
void scroll_by_pad(ImGuiWindow* box, float line_height) {
    const ImGuiContext& g = *GImGui;
    if ((g.IO.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) == 0 || g.ActiveId != 0) return;
    if (g.NavWindow == nullptr || g.NavWindow->RootWindow != box->RootWindow) return;
    const float steps =
        ImGui::GetNavInputAmount(ImGuiNavInput_DpadDown, ImGuiInputReadMode_Repeat) -
        ImGui::GetNavInputAmount(ImGuiNavInput_DpadUp, ImGuiInputReadMode_Repeat);
    if (steps != 0.0f) {
        ImGui::SetScrollY(box, std::clamp(box->Scroll.y + steps * lines_per_step * line_height,
                                          0.0f, box->ScrollMax.y));
    }
}

}  // namespace

void line_box(const char* id, const std::vector<std::string>& lines, const BoxLimits& limits) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float line_height = ImGui::GetTextLineHeightWithSpacing();
    float widest = 0.0f;
    for (const std::string& text : lines) {
        widest = std::max(widest, ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
    }
    const float tall_height = static_cast<float>(lines.size()) * line_height - style.ItemSpacing.y;
    const bool tall = tall_height > limits.max_height;
    const float scrollbar = style.ScrollbarSize;
    const bool wide = widest + (tall ? scrollbar : 0.0f) > limits.max_width;
    const float width = std::clamp(widest + (tall ? scrollbar : 0.0f), limits.min_width,
                                   std::max(limits.min_width, limits.max_width));
    const float height = std::min(tall_height + (wide ? scrollbar : 0.0f), limits.max_height);

    // Neither the box nor its lines take the focus: the question's buttons keep it.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    ImGui::SetNextWindowContentSize(ImVec2(widest, 0.0f));  // lines out of view count too
    ImGui::BeginChild(id, ImVec2(width + 1.0f, height + 1.0f), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(lines.size()), line_height);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            line(lines[static_cast<std::size_t>(i)], i);
        }
    }
    scroll_by_pad(ImGui::GetCurrentWindow(), line_height);
    ImGui::EndChild();
    ImGui::PopItemFlag();
}

}  // namespace qm::ui
