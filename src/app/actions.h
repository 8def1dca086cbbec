#pragma once
// The frame action: what a panel's or a window's control records while the frame draws,
// carried out once that part of the frame is drawn. Everything that reads or writes files or
// starts work goes through one of these, and may_act is the one answer to "may this control
// act now?": the panels draw a control disabled when it says no, and the door refuses it.
#include <cstddef>
#include <filesystem>
#include <variant>
#include <vector>

#include "app/state.h"

namespace qm {

namespace action {
struct BrowseFolder {};
struct OpenOtherFile {};
struct Load {};
struct BackUpNow {};
struct ManageBackups {};
struct LessGrindPreset {};
struct TankPreset {};
struct ClearForm {};
struct ChooseGameFolder {};
struct AddItem {};
struct RemoveItem {
    std::size_t index = 0;
};
struct PreviewChanges {};
struct Write {};
struct FolderEntered {};     // typing in the Folder field ended: list that folder
struct AnswerYes {};         // "Continue" or "Restore" (Enter) on the pending question
struct AnswerNo {};          // "Cancel" (Escape) on the pending question
struct RestoreSelected {};   // the backup manager's "Restore selected": asks first
struct OpenBackupFolder {};  // the backup manager's "Open folder"
struct OpenDroppedFiles {    // files dropped onto the window
    std::vector<std::filesystem::path> paths;
};
// The in-window chooser (app/chooser.h): show another folder, take the choice, close it.
struct ChooserGo {
    std::filesystem::path folder;
};
struct ChooserChoose {
    std::filesystem::path chosen;
};
struct ChooserClose {};
struct LoadAgain {};  // the loaded save changed on disk: read it again
}  // namespace action

using FrameAction =
    std::variant<std::monostate, action::BrowseFolder, action::OpenOtherFile, action::Load,
                 action::BackUpNow, action::ManageBackups, action::LessGrindPreset,
                 action::TankPreset, action::ClearForm, action::ChooseGameFolder, action::AddItem,
                 action::RemoveItem, action::PreviewChanges, action::Write, action::FolderEntered,
                 action::AnswerYes, action::AnswerNo, action::RestoreSelected,
                 action::OpenBackupFolder, action::OpenDroppedFiles, action::ChooserGo,
                 action::ChooserChoose, action::ChooserClose, action::LoadAgain>;

// The fields a running job relies on, edited in place rather than through an action: the
// folder and the chosen save name its source; WRITE reads the write mode and the new file's
// name when its reading ends.
// The roster's selection, too: a Load's result replaces it, and a WRITE has taken it as it was.
enum class JobField { folder, save_choice, write_mode, selection };

// False while work runs (app/work.h) for the actions that read or write files, start work,
// or change what a running job relies on; false for Load, Preview and WRITE while the save
// lists wait for another folder's listing (app/save_lists.h), whose chosen name may be the
// previous folder's; true otherwise.
bool may_act(const AppState& state, const FrameAction& action);
// False while work runs; for the save choice, also while the save lists wait for another
// folder's listing (there is nothing to choose from yet).
bool may_act(const AppState& state, JobField field);
// Calls the app function the action stands for, unless may_act refuses it now.
void perform_frame_action(AppState& state, const FrameAction& action);

}  // namespace qm
