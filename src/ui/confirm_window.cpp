// The "Confirm" and "Restore backup" windows: centred, fixed, answered only by their buttons.
// What an answer does is app/confirmations.cpp.
#include <imgui.h>

#include <string>
#include <type_traits>

#include "app/backups.h"
#include "app/confirmations.h"
#include "app/preview.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr ImGuiWindowFlags fixed_window =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

Answer answer_buttons(const char* yes, const char* no) {
    Answer answer = Answer::none;
    if (ui::button(yes)) answer = Answer::yes;
    ImGui::SameLine();
    if (ui::button(no)) answer = Answer::no;
    return answer;
}

Answer ask(const char* title, const PendingConfirm& pending) {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    Answer answer = Answer::none;
    if (ImGui::Begin(title, nullptr, fixed_window)) {
        if (const auto* write = std::get_if<PendingWrite>(&pending)) {
            ui::text(write->message);
            ui::text(join_lines(write->change_lines));
            answer = answer_buttons("Continue", "Cancel");
        } else {
            ui::text(restore_question(std::get<PendingRestore>(pending)));
            answer = answer_buttons("Restore", "Cancel");
        }
    }
    ImGui::End();
    return answer;
}

}  // namespace

void show_confirm_window(AppState& state) {
    if (!state.pending_confirm) return;
    PendingConfirm pending = std::move(*state.pending_confirm);
    state.pending_confirm.reset();
    const char* title =
        std::holds_alternative<PendingWrite>(pending) ? "Confirm" : "Restore backup";
    const Answer answer = ask(title, pending);
    settle_confirmation(state, std::move(pending), answer);
}

}  // namespace qm
