#pragma once
// Widgets that show their text exactly: ImGui labels hide everything after "##",
// but item names and file names are data and may contain it.
#include <string_view>

namespace qm {

// BeginCombo whose closed face shows `face` as it is; call EndCombo only when it returns true.
bool begin_combo_exact(const char* id, std::string_view face);
// A full-width selectable row showing `text` as it is; returns true when clicked.
// Give each row its own ID scope (PushID) around the call.
bool selectable_exact(std::string_view text, bool selected);

}  // namespace qm
