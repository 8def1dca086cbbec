#pragma once
// The panels and floating windows of the frame, one source file each, named for it. A panel
// draws the state and changes plain fields (texts, choices, selection) at once; for anything
// that reads or writes files or starts work it records one frame action, which
// app/actions.cpp carries out after all panels are drawn (and a floating window's after that
// window). Controls draw themselves disabled from may_act (ui/action_controls.h).
#include "app/actions.h"
#include "app/state.h"

namespace qm {

// The panels, in the order the frame draws them.
void show_top_bar(AppState& state, FrameAction& action);  // folder, saves, Load, backups
// The change panel above the status line: the preview box, the write-mode row, then
// "Preview changes" and "WRITE".
void show_write_panel(AppState& state, FrameAction& action);
void show_change_form_panel(AppState& state);  // "Edit", Gold, Apply to, the stat grid
void show_presets_panel(const AppState& state,
                        FrameAction& action);  // "Less grind preset", "Tank preset", "Clear form"
void show_items_panel(AppState& state, FrameAction& action);  // "Add items:"
// The notice of a loaded save changed on disk with "Load again", the selection buttons, the
// gold and the loaded file's name, and the 14-column grid.
void show_roster_panel(AppState& state, FrameAction& action);

// The floating windows, drawn after the panels' action in this order (the last on top); the
// action each records is carried out before the next is drawn.
// The pending confirmation ("Confirm" or "Restore backup"), shown until the user answers.
void show_confirm_window(const AppState& state, FrameAction& action);
// "Manage backups", while show_backups is true.
void show_backups_window(AppState& state, FrameAction& action);
void show_message_window(AppState& state);  // popup's title, its body and "OK"

}  // namespace qm
