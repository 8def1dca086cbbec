#include "app/actions.h"

#include <type_traits>

#include "app/backups.h"
#include "app/chooser.h"
#include "app/items.h"
#include "app/load.h"
#include "app/presets.h"
#include "app/preview.h"
#include "app/work.h"
#include "app/write.h"

namespace qm {

bool waits_for_work(const FrameAction& action) {
    return std::holds_alternative<action::BrowseFolder>(action) ||
           std::holds_alternative<action::OpenOtherFile>(action) ||
           std::holds_alternative<action::Load>(action) ||
           std::holds_alternative<action::BackUpNow>(action) ||
           std::holds_alternative<action::ChooseGameFolder>(action) ||
           std::holds_alternative<action::PreviewChanges>(action) ||
           std::holds_alternative<action::Write>(action) ||
           std::holds_alternative<action::ChooserGo>(action) ||
           std::holds_alternative<action::ChooserChoose>(action);
}

void perform_frame_action(AppState& state, const FrameAction& action) {
    if (work_running(state) && waits_for_work(action)) return;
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
            } else if constexpr (std::is_same_v<A, action::ChooserGo>) {
                chooser_go(state, chosen.folder);
            } else if constexpr (std::is_same_v<A, action::ChooserChoose>) {
                chooser_choose(state, chosen.chosen);
            } else if constexpr (std::is_same_v<A, action::ChooserClose>) {
                close_chooser(state);
            } else {
                static_assert(std::is_same_v<A, std::monostate>, "every action is handled");
            }
        },
        action);
}

}  // namespace qm
