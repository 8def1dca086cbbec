#pragma once
// Keeps the top bar's save list and the write panel's name proposals in step with the folder.
// The listing is disk work (app/save_lister.h): in the window it is answered on the lister's
// thread and put in place at the start of a later frame; without a thread, at once.
#include <chrono>

#include "app/state.h"

namespace qm {

// Asks for the saves of the trimmed folder_text. Once the answer is in place: save_files
// holds them (or save_list_note says why it cannot), selected_save stays when the list
// offers it or it names the loaded save, else the newest save is chosen; name_suggestions
// are the free names, and new_file_name is replaced when it is empty or names an existing
// save; then `then` runs. The latest question wins: the answer to an earlier one, or for a
// folder that is no longer folder_text, is dropped with its `then`.
// Asked about another folder than the lists show, the lists are emptied at once: nothing
// offers the previous folder's saves as this one's. The same folder's lists stay as they are
// until the answer replaces them.
void refresh_save_lists(AppState& state, SaveListThen then = {});
// Puts the answer that has come into place; called at the start of every frame.
void settle_save_lists(AppState& state);
// The lists wait for the listing of another folder than the one they last showed: the save
// list offers nothing, and the chosen save name may be another folder's.
bool save_lists_pending(const AppState& state);
// The window is going: the lister goes, leaving a listing stuck in the file system behind.
void stop_save_lister(SaveListing& listing);
// A folder typed into the Folder field, once the typing ends: the field shows it absolute and
// normalised (absolute_path, core/paths.h), then the lists follow it.
void folder_typed(AppState& state);

}  // namespace qm
