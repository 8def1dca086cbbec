#include "app/save_lists.h"

#include <algorithm>
#include <utility>

#include "app/load.h"
#include "core/locations.h"
#include "core/paths.h"

namespace qm {
namespace {

constexpr std::size_t proposal_count = 6;

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void refresh_save_lists(AppState& state) {
    const std::filesystem::path folder = save_folder(state.folder_text);
    Result<std::vector<std::string>> saves = list_save_files(folder);
    state.save_files.clear();
    state.save_list_note.clear();
    if (saves) {
        state.save_files = std::move(*saves);
    } else {
        state.save_list_note =
            "Cannot list the saves in " + path_text(folder) + ": " + saves.error();
    }
    // The loaded save stays chosen where the list does not offer its name (one opened with
    // "Open other file…"): the choice names what Preview and WRITE act on.
    if (!listed(state.save_files, state.selected_save) && !source_is_loaded(state)) {
        state.selected_save = newest_save(folder, state.save_files).value_or("");
    }
    state.name_suggestions = free_save_names(folder, proposal_count);
    if (state.new_file_name.empty() || listed(state.save_files, state.new_file_name)) {
        state.new_file_name =
            state.name_suggestions.empty() ? std::string() : state.name_suggestions.front();
    }
}

void folder_typed(AppState& state) {
    state.folder_text = path_text(save_folder(state.folder_text));
    refresh_save_lists(state);
}

}  // namespace qm
