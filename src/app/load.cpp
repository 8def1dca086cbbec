#include "app/load.h"

#include <string>
#include <utility>

#include "app/save_lists.h"
#include "core/change_set.h"
#include "core/paths.h"
#include "core/save_document.h"
#include "core/save_model.h"
#include "core/text.h"

namespace qm {
namespace {

constexpr const char* picker_title = "File picker";
constexpr const char* picker_missing =
    "No file picker is available here. Type the folder into the Folder field instead.";

// Asks the environment's picker; nothing when cancelled or when no picker could be shown
// (then the message window says so).
std::optional<std::filesystem::path> pick(AppState& state, PickerKind kind) {
    PickerAnswer answer;
    if (state.env.pick) {
        answer = state.env.pick(kind, save_folder(state.folder_text));
    } else {
        answer.unavailable = picker_missing;
    }
    if (answer.unavailable) {
        show_message(state, picker_title, picker_missing);
        return std::nullopt;
    }
    return answer.path;
}

}  // namespace

void browse_folder(AppState& state) {
    const auto folder = pick(state, PickerKind::folder);
    if (!folder) return;
    state.folder_text = path_text(*folder);
    refresh_save_lists(state);
}

void open_other_file(AppState& state) {
    const auto file = pick(state, PickerKind::save_file);
    if (file) open_save_path(state, *file);
}

void open_save_path(AppState& state, const std::filesystem::path& file) {
    if (!file.has_parent_path() || !file.has_filename()) return;
    state.folder_text = path_text(file.parent_path());
    refresh_save_lists(state);
    state.selected_save = path_text(file.filename());
    load_selected_save(state);
}

void load_selected_save(AppState& state) {
    auto document = load_save_document(source_path(state.folder_text, state.selected_save));
    if (!document) {
        state.loaded.reset();
        state.roster_rows.clear();
        show_message(state, "Could not read save", document.error());
        return;
    }
    state.roster_rows.clear();
    Roster roster = build_roster(*document);
    state.roster_rows = std::move(roster.rows);
    if (roster.failure) {
        // The new document is dropped; the previous one stays loaded.
        show_message(state, "Bad character data",
                     "#" + std::to_string(roster.failure->index) + ": " + roster.failure->message);
        return;
    }
    state.status = "Loaded " + state.selected_save + ": " + format_whole(roster.gold) + " gold, " +
                   std::to_string(state.roster_rows.size()) + " characters. Nothing changed yet.";
    state.selected_indices.clear();
    state.preview_text.clear();
    state.loaded = std::move(*document);
}

bool is_ini_path(const std::filesystem::path& path) {
    return ascii_lower(path_text(path.extension())) == ".ini";
}

void open_dropped_files(AppState& state, const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths) {
        if (is_ini_path(path)) {
            open_save_path(state, path);
            return;
        }
    }
}

}  // namespace qm
