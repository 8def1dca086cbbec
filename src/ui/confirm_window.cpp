// The "Confirm" and "Restore backup" windows: centred, fixed, answered only by their buttons.
// What an answer does is app/confirmations.cpp.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <type_traits>

#include "app/backups.h"
#include "app/confirmations.h"
#include "app/preview.h"
#include "ui/keys.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr ImGuiWindowFlags fixed_window =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

// Enter answers yes, Escape no, unless the message window above has the keys.
Answer answer_buttons(const AppState& state, const char* yes, const char* no) {
    Answer answer = state.popup ? Answer::none : ui::window_key_answer();
    if (ui::default_button(yes)) answer = Answer::yes;
    ImGui::SameLine();
    if (ui::button(no)) answer = Answer::no;
    return answer;
}

Answer ask(const AppState& state, const char* title, const PendingConfirm& pending) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    Answer answer = Answer::none;
    if (ImGui::Begin(title, nullptr, fixed_window)) {
        // A question comes before the backup manager it may have come from.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        // However many lines, the window stays inside the main window with its buttons in view.
        const float max_width = viewport->WorkSize.x * 0.85f;
        ImGui::PushTextWrapPos(max_width);
        if (const auto* write = std::get_if<PendingWrite>(&pending)) {
            ui::text(write->message);
            ImGui::PopTextWrapPos();
            // As wide as the question at least, so its scrollbar sits at the window's edge.
            const float question = ImGui::GetItemRectSize().x;
            ui::bounded_text("##change_lines", join_lines(write->change_lines),
                             {question, max_width, viewport->WorkSize.y * 0.55f}, false);
            answer = answer_buttons(state, "Continue", "Cancel");
        } else {
            ui::text(restore_question(std::get<PendingRestore>(pending)));
            ImGui::PopTextWrapPos();
            answer = answer_buttons(state, "Restore", "Cancel");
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
    const Answer answer = ask(state, title, pending);
    settle_confirmation(state, std::move(pending), answer);
}

}  // namespace qm
