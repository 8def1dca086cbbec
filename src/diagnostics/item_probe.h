#pragma once
// A hook that sees every interactive widget right after it is drawn, so tests can find a
// button's rectangle and check that no two widgets of a frame share an ImGui ID, and the
// widget dump can tell a script where each widget is. The widgets call probe_item; nothing
// else in the program does.
#include <functional>
#include <string_view>

namespace qm {

// Called with the widget's label while ImGui's "last item" is that widget.
using ItemProbe = std::function<void(std::string_view label)>;

void set_item_probe(ItemProbe probe);  // an empty function removes it
// `spans_row`: a table row's selectable across all its columns, which ImGui hovers within the
// table's clip rectangle rather than its cell's.
void probe_item(std::string_view label, bool spans_row = false);

// The probed widget ImGui hovered when it was drawn: its ID and its rectangle as far as the
// pointer can reach it (clipped), in the frame counted `frame`. Kept whatever probe is set:
// the event loop needs no frame for a pointer that stays on it (window/hover_spot.h).
struct HoveredProbe {
    unsigned id = 0;
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    int frame = -1;
};
const HoveredProbe& hovered_probe();

}  // namespace qm
