/*
 * Draws a button in one of three looks, disabled while may_act refuses its action, and records
 * that action when pressed.
 */
#include "ui/action_controls.h"

#include <utility>

#include "ui/widgets.h"

namespace qm::ui {

bool action_button(const AppState& state, const char* label, FrameAction& action,
                   FrameAction chosen, ButtonLook look) {
    ImGui::BeginDisabled(!may_act(state, chosen));
    bool pressed = false;
    switch (look) {
        case ButtonLook::normal:
            pressed = button(label);
            break;
        case ButtonLook::default_answer:
            pressed = default_button(label);
            break;
        case ButtonLook::small:
            pressed = small_button(label);
            break;
    }
    ImGui::EndDisabled();
    // Overwritten only when pressed, so an action recorded earlier in the frame otherwise stays.
    if (pressed) action = std::move(chosen);
    return pressed;
}

}  // namespace qm::ui
