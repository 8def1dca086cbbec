#pragma once
// The frame action: what a panel's button records while the frame draws, carried out once
// the panels are drawn. Everything that reads or writes files goes through one of these.
#include <cstddef>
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
}  // namespace action

using FrameAction =
    std::variant<std::monostate, action::BrowseFolder, action::OpenOtherFile, action::Load,
                 action::BackUpNow, action::ManageBackups, action::LessGrindPreset,
                 action::TankPreset, action::ClearForm, action::ChooseGameFolder, action::AddItem,
                 action::RemoveItem, action::PreviewChanges, action::Write>;

// Calls the app function the action stands for.
void perform_frame_action(AppState& state, const FrameAction& action);

}  // namespace qm
