#pragma once
// Widgets that show their text exactly: ImGui labels hide everything after "##",
// but item names and file names are data and may contain it.
#include <functional>
#include <string>
#include <string_view>

namespace qm {

// A drop-down whose face shows `value` as it is (`placeholder` when it is empty), open or
// closed; `rows` draws the open list and may change `value`.
void combo_exact(const char* id, const std::string& value, std::string_view placeholder,
                 const std::function<void()>& rows);
// A full-width selectable row showing `text` as it is; returns true when clicked.
// Give each row its own ID scope (PushID) around the call.
bool selectable_exact(std::string_view text, bool selected);

}  // namespace qm
