// The "Confirm" and "Restore backup" windows: centred, fixed, answered only by their buttons.
#include "main/confirm_windows.h"

#include <imgui.h>

#include <string>
#include <type_traits>

namespace qm {
namespace {

// The window stays where ask places it, grows to fit its text, cannot be folded away and leaves no
// position or size in ImGui's saved settings.
constexpr ImGuiWindowFlags fixed_window =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

// Given an end pointer, the text is drawn as it stands, so a '%' in a file name or change line is
// never read as a format sign.
void text(const std::string& s) {
    ImGui::TextUnformatted(s.c_str(), s.c_str() + s.size());
}

// Answer none while neither button was clicked this frame; that keeps the question open for the
// next one.
Answer answer_buttons(const char* yes, const char* no) {
    Answer answer = Answer::none;
    if (ImGui::Button(yes)) answer = Answer::yes;
    ImGui::SameLine();
    if (ImGui::Button(no)) answer = Answer::no;
    return answer;
}

// Placed at the viewport's centre every frame with pivot 0.5, so the window's own middle sits
// there whatever size auto-resize gives it; End runs whatever Begin returned.
Answer ask(const char* title, const PendingConfirm& pending) {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    Answer answer = Answer::none;
    if (ImGui::Begin(title, nullptr, fixed_window)) {
        if (const auto* write = std::get_if<PendingWrite>(&pending)) {
            text(write->message);
            // Change lines joined by line feeds into one block: {"a", "b"} becomes "a\nb".
            std::string lines;
            for (const std::string& line : write->change_lines) {
                if (!lines.empty()) lines += '\n';
                lines += line;
            }
            text(lines);
            answer = answer_buttons("Continue", "Cancel");
        } else {
            text(restore_question(std::get<PendingRestore>(pending)));
            answer = answer_buttons("Restore", "Cancel");
        }
    }
    ImGui::End();
    return answer;
}

}  // namespace

void show_pending_confirmation(AppState& state) {
    if (!state.pending_confirm) return;
    // Taken out of the state first, so settle_confirmation can tell whether a new confirmation was
    // made while this one was drawn.
    PendingConfirm pending = std::move(*state.pending_confirm);
    state.pending_confirm.reset();
    const char* title =
        std::holds_alternative<PendingWrite>(pending) ? "Confirm" : "Restore backup";
    const Answer answer = ask(title, pending);
    settle_confirmation(state, std::move(pending), answer);
}

}  // namespace qm
