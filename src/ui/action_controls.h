#pragma once
// The controls of the one door (app/actions.h): a button that records a frame action is drawn
// disabled while may_act refuses that action, and the fields a running job relies on are
// drawn disabled while may_act refuses them, so nothing the door would refuse looks usable.
#include <imgui.h>

#include "app/actions.h"
#include "app/state.h"

namespace qm::ui {

enum class ButtonLook { normal, default_answer, small };

// A button that records `chosen` into `action` when pressed; true when pressed.
bool action_button(const AppState& state, const char* label, FrameAction& action,
                   FrameAction chosen, ButtonLook look = ButtonLook::normal);

// Everything drawn while it lives is disabled while `field` may not change.
class JobFieldScope {
  public:
    JobFieldScope(const AppState& state, JobField field) {
        ImGui::BeginDisabled(!may_act(state, field));
    }
    ~JobFieldScope() { ImGui::EndDisabled(); }
    JobFieldScope(const JobFieldScope&) = delete;
    JobFieldScope& operator=(const JobFieldScope&) = delete;
};

}  // namespace qm::ui
