#pragma once
// The frame action: what a panel's button records while the frame draws, carried out once
// the panels are drawn. Everything that reads or writes files goes through one of these.
#include <cstddef>
#include <filesystem>
#include <variant>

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
// The in-window chooser (app/chooser.h): show another folder, take the choice, close it.
struct ChooserGo {
    std::filesystem::path folder;
};
struct ChooserChoose {
    std::filesystem::path chosen;
};
struct ChooserClose {};
}  // namespace action

using FrameAction =
    std::variant<std::monostate, action::BrowseFolder, action::OpenOtherFile, action::Load,
                 action::BackUpNow, action::ManageBackups, action::LessGrindPreset,
                 action::TankPreset, action::ClearForm, action::ChooseGameFolder, action::AddItem,
                 action::RemoveItem, action::PreviewChanges, action::Write, action::ChooserGo,
                 action::ChooserChoose, action::ChooserClose>;

// True for the actions that wait while work runs (app/work.h): those that read or write
// files, or change the folder, the save or the write mode the work relies on.
bool waits_for_work(const FrameAction& action);
// Calls the app function the action stands for; an action that waits for work does nothing
// while a job runs.
void perform_frame_action(AppState& state, const FrameAction& action);

}  // namespace qm
