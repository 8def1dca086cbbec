// The "Confirm" and "Restore backup" windows: centred, fixed, answered only by their buttons
// (or Enter and Escape). An answer is a frame action; what it does is app/confirmations.cpp.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <type_traits>

#include "app/backups.h"
#include "app/confirmations.h"
#include "app/preview.h"
#include "ui/action_controls.h"
#include "ui/keys.h"
#include "ui/line_box.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr ImGuiWindowFlags fixed_window =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

// Enter answers yes, Escape no, unless the message window above has the keys. Yes waits
// while work runs: its button is drawn disabled, and the door refuses it, Enter included.
void answer_buttons(const AppState& state, const char* yes, const char* no, FrameAction& action) {
    switch (state.popup ? Answer::none : ui::window_key_answer()) {
        case Answer::yes:
            action = action::AnswerYes{};
            break;
        case Answer::no:
            action = action::AnswerNo{};
            break;
        case Answer::none:
            break;
    }
    ui::action_button(state, yes, action, action::AnswerYes{}, ui::ButtonLook::default_answer);
    ImGui::SameLine();
    ui::action_button(state, no, action, action::AnswerNo{});
}

// The question, then what the restore would change, in a box given all the height the window
// can have once the question and the buttons are in: the window stays inside the main window
// at any text size.
void restore_question_content(const PendingRestore& restore, float max_width) {
    ui::text(restore_question(restore));
    const float question = ImGui::GetItemRectSize().x;
    if (!restore.comparison) {
        if (!restore.comparison_failure.empty()) {
            ui::text("Cannot compare with the files there now: " + restore.comparison_failure);
        }
        ImGui::PopTextWrapPos();
        return;
    }
    ui::text("Compared with the files there now:");
    ImGui::PopTextWrapPos();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float above = ImGui::GetCursorPosY();  // the title bar and everything so far
    const float below = ImGui::GetFrameHeight() + style.ItemSpacing.y + style.WindowPadding.y;
    const float room =
        ImGui::GetMainViewport()->WorkSize.y - above - below - style.WindowPadding.y * 2.0f;
    ui::line_box(
        "##restore_lines", restore.change_lines,
        {question, max_width, std::max(room, ImGui::GetTextLineHeightWithSpacing() * 3.0f)});
}

}  // namespace

void show_confirm_window(const AppState& state, FrameAction& action) {
    if (!state.pending_confirm) return;
    const PendingConfirm& pending = *state.pending_confirm;
    const char* title =
        std::holds_alternative<PendingWrite>(pending) ? "Confirm" : "Restore backup";
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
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
            answer_buttons(state, "Continue", "Cancel", action);
        } else {
            restore_question_content(std::get<PendingRestore>(pending), max_width);
            answer_buttons(state, "Restore", "Cancel", action);
        }
    }
    ImGui::End();
}

}  // namespace qm
