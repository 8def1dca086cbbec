#include "app/actions.h"

#include <type_traits>

#include "app/backups.h"
#include "app/chooser.h"
#include "app/confirmations.h"
#include "app/items.h"
#include "app/load.h"
#include "app/presets.h"
#include "app/preview.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "app/write.h"

namespace qm {
namespace {

template <class... Kinds>
bool is_one_of(const FrameAction& action) {
    return (std::holds_alternative<Kinds>(action) || ...);
}

// The actions that touch no file and nothing a running job relies on: the form, adding to
// the item queue (what a running WRITE did not take stays queued), the presets, looking at
// the backups, and declining a question. Every other action, a new one too, waits while work
// runs; so does removing a queued item, which a running Preview or WRITE has taken as it was
// and would show or write although its row had gone.
bool acts_beside_work(const FrameAction& action) {
    return is_one_of<std::monostate, action::ManageBackups, action::LessGrindPreset,
                     action::TankPreset, action::ClearForm, action::AddItem, action::AnswerNo,
                     action::ChooserClose>(action);
}

// The actions on the chosen save: while the lists wait for another folder's listing, its
// name may be the previous folder's, and would name a file the player never chose.
bool acts_on_chosen_save(const FrameAction& action) {
    return is_one_of<action::Load, action::PreviewChanges, action::Write>(action);
}

}  // namespace

bool may_act(const AppState& state, const FrameAction& action) {
    if (acts_on_chosen_save(action) && save_lists_pending(state)) return false;
    return !work_running(state) || acts_beside_work(action);
}

bool may_act(const AppState& state, JobField field) {
    if (field == JobField::save_choice && save_lists_pending(state)) return false;
    return !work_running(state);
}

void perform_frame_action(AppState& state, const FrameAction& action) {
    if (!may_act(state, action)) return;
    std::visit(
        [&state](const auto& chosen) {
            using A = std::decay_t<decltype(chosen)>;
            if constexpr (std::is_same_v<A, action::BrowseFolder>) {
                browse_folder(state);
            } else if constexpr (std::is_same_v<A, action::OpenOtherFile>) {
                open_other_file(state);
            } else if constexpr (std::is_same_v<A, action::Load>) {
                load_selected_save(state);
            } else if constexpr (std::is_same_v<A, action::BackUpNow>) {
                back_up_now(state);
            } else if constexpr (std::is_same_v<A, action::ManageBackups>) {
                open_backup_manager(state);
            } else if constexpr (std::is_same_v<A, action::LessGrindPreset>) {
                perform_less_grind_preset(state);
            } else if constexpr (std::is_same_v<A, action::TankPreset>) {
                perform_tank_preset(state);
            } else if constexpr (std::is_same_v<A, action::ClearForm>) {
                perform_clear_form(state);
            } else if constexpr (std::is_same_v<A, action::ChooseGameFolder>) {
                choose_game_folder(state);
            } else if constexpr (std::is_same_v<A, action::AddItem>) {
                perform_add_item(state);
            } else if constexpr (std::is_same_v<A, action::RemoveItem>) {
                perform_remove_item(state, chosen.index);
            } else if constexpr (std::is_same_v<A, action::PreviewChanges>) {
                preview_changes(state);
            } else if constexpr (std::is_same_v<A, action::Write>) {
                write_action(state);
            } else if constexpr (std::is_same_v<A, action::FolderEntered>) {
                folder_typed(state);
            } else if constexpr (std::is_same_v<A, action::AnswerYes>) {
                confirm_pending(state);
            } else if constexpr (std::is_same_v<A, action::AnswerNo>) {
                cancel_pending(state);
            } else if constexpr (std::is_same_v<A, action::RestoreSelected>) {
                request_restore(state, state.backup_rows.backups);
            } else if constexpr (std::is_same_v<A, action::OpenBackupFolder>) {
                open_backup_folder(state);
            } else if constexpr (std::is_same_v<A, action::OpenDroppedFiles>) {
                open_first_save(state, chosen.paths);
            } else if constexpr (std::is_same_v<A, action::ChooserGo>) {
                chooser_go(state, chosen.folder);
            } else if constexpr (std::is_same_v<A, action::ChooserChoose>) {
                chooser_choose(state, chosen.chosen);
            } else if constexpr (std::is_same_v<A, action::ChooserClose>) {
                close_chooser(state);
            } else if constexpr (std::is_same_v<A, action::LoadAgain>) {
                load_again(state);
            } else {
                static_assert(std::is_same_v<A, std::monostate>, "every action is handled");
            }
        },
        action);
}

}  // namespace qm
