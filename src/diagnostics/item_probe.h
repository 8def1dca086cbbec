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
void probe_item(std::string_view label);

}  // namespace qm
