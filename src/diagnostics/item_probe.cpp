/*
 * Keeps one probe function and the last hovered probed widget in function-local statics.
 * probe_item records the hover from ImGui's current context first, then calls the probe if one is
 * set.
 */
#include "diagnostics/item_probe.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

namespace qm {
namespace {
ItemProbe& current_probe() {
    static ItemProbe probe;
    return probe;
}
HoveredProbe& hovered() {
    static HoveredProbe kept;
    return kept;
}
}  // namespace

void set_item_probe(ItemProbe probe) {
    current_probe() = std::move(probe);
}

void probe_item(std::string_view label, bool spans_row) {
    // ImGui hovers an item while it is submitted, within the clip rectangle it is drawn in.
    const ImGuiContext& g = *GImGui;
    // Only a widget that is both the last item and the hovered ID is recorded. Any other widget
    // leaves the earlier record, tagged with its frame count, as it was.
    if (g.HoveredId != 0 && g.LastItemData.ID == g.HoveredId) {
        ImRect rect = g.LastItemData.Rect;
        // A row-wide selectable is clipped to the table's background clip rectangle, and any other
        // item to its window's, so the kept box covers only what the pointer can reach.
        rect.ClipWithFull(spans_row && g.CurrentTable != nullptr
                              ? g.CurrentTable->Bg2ClipRectForDrawCmd
                              : g.CurrentWindow->ClipRect);
        hovered() = {g.HoveredId, rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y, g.FrameCount};
    }
    if (const ItemProbe& probe = current_probe()) probe(label);
}

const HoveredProbe& hovered_probe() {
    return hovered();
}

}  // namespace qm
