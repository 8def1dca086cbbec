/*
 * Reads keyboard presses, without key repeat, for the question windows and the roster. They are
 * held back while ImGui's text-edit state belongs to the active item or to the one active in the
 * last frame.
 */
#include "ui/keys.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/controller.h"

namespace qm::ui {
namespace {

bool pressed(ImGuiKey key) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

bool text_field_has_keys() {
    const ImGuiContext& g = *GImGui;
    const ImGuiID field = g.InputTextState.ID;
    // An ID of 0 means no text field has edit state. Otherwise the field counts if it is active
    // now or was active in the previous frame.
    return field != 0 && (g.ActiveId == field || g.ActiveIdPreviousFrame == field);
}

}  // namespace

bool enter_pressed() {
    return pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter);
}

Answer window_key_answer() {
    if (text_field_has_keys() || ImGui::IsWindowAppearing()) return Answer::none;
    if (enter_pressed()) return Answer::yes;
    if (pressed(ImGuiKey_Escape) || pad_cancel_pressed()) return Answer::no;
    return Answer::none;
}

bool select_all_pressed() {
    return ImGui::GetIO().KeyCtrl && pressed(ImGuiKey_A) && !text_field_has_keys() &&
           ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
}

}  // namespace qm::ui
