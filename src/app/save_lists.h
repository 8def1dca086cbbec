#pragma once
// Keeps the top bar's save list and the write panel's name proposals in step with the folder.
#include "app/state.h"

namespace qm {

// Lists the trimmed folder_text into save_files (or says in save_list_note why it cannot),
// keeps selected_save when the list offers it or it names the loaded save, else chooses the
// newest save; fills name_suggestions, and replaces new_file_name when it is empty or names
// an existing save.
void refresh_save_lists(AppState& state);
// A folder typed into the Folder field, once the typing ends: the field shows it absolute and
// normalised (absolute_path, core/paths.h), then the lists follow it.
void folder_typed(AppState& state);

}  // namespace qm
