#include "diagnostics/widget_dump.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <map>
#include <string>

#include "diagnostics/item_probe.h"

namespace qm {

void install_widget_dump() {
    // The face the text is drawn with: a test can tell a system font from the built-in one.
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    std::fprintf(stderr, "font\t%s\n", atlas.ConfigData.empty() ? "" : atlas.ConfigData[0].Name);
    struct Seen {
        std::string box;
        int frame = -1;
    };
    set_item_probe([last = std::map<std::string, Seen>(),
                    focused = std::string()](std::string_view label) mutable {
        const ImGuiContext& g = *GImGui;
        const ImRect& rect = g.LastItemData.Rect;
        const std::string window = g.CurrentWindow->Name;
        const bool has_focus = g.NavId == g.LastItemData.ID && !g.NavDisableHighlight &&
                               (g.IO.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0;
        if (has_focus && focused != window + '\t' + std::string(label)) {
            focused = window + '\t' + std::string(label);
            std::fprintf(stderr, "focus\t%s\n", focused.c_str());
        }
        char box[96];
        std::snprintf(box, sizeof box, "%.0f %.0f %.0f %.0f", rect.Min.x, rect.Min.y, rect.Max.x,
                      rect.Max.y);
        Seen& seen = last[window + '\t' + std::string(label)];
        // A widget drawn again after a frame without it (a message shown anew) is a new sight.
        const bool again = seen.box == box && seen.frame >= g.FrameCount - 1;
        seen.frame = g.FrameCount;
        if (again) return;
        seen.box = box;
        std::fprintf(stderr, "widget\t%s\t%.*s\t%s\n", window.c_str(),
                     static_cast<int>(label.size()), label.data(), box);
        std::fflush(stderr);
    });
}

}  // namespace qm
