// WRITE: read the source and apply the change set for its lines, check the target, ask when
// a file would be replaced, then the guarded write; "Continue" on the question.
#include "app/write.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/advice.h"
#include "app/change_form.h"
#include "app/game_guard.h"
#include "app/load.h"
#include "app/preview.h"
#include "app/save_lists.h"
#include "core/backups.h"
#include "core/change_set.h"
#include "core/locations.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/text.h"

namespace qm {
namespace {

// The source read afresh with the change set applied; its change lines, when asked for.
Result<SaveDocument> read_and_apply(const AppState& state, const ChangeSet& changes,
                                    std::vector<std::string>* lines = nullptr) {
    Result<SaveDocument> doc = read_source(state);
    if (!doc) return doc;
    Result<std::vector<std::string>> applied = apply_change_set(changes, *doc);
    if (!applied) return fail(applied.error());
    if (lines) *lines = std::move(*applied);
    return doc;
}

// The "before-write" backup and the safe write of a document that holds the changes;
// returns the backup's path or the failing step's message.
Result<std::filesystem::path> backup_and_write(const AppState& state, const SaveDocument& doc,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& target,
                                               bool allow_overwrite) {
    Result<std::filesystem::path> backup = create_backup(folder, state.backup_dir, "before-write");
    if (!backup) return backup;
    if (Status written = safe_write(doc, target, allow_overwrite); !written) {
        return fail(written.error());
    }
    return backup;
}

// Items queued after WRITE was pressed were not written and stay queued; of equal rows,
// the earliest is taken first.
void remove_written_items(AppState& state, const std::vector<ItemAddition>& written) {
    for (const ItemAddition& item : written) {
        const auto found = std::find(state.pending_items.begin(), state.pending_items.end(), item);
        if (found != state.pending_items.end()) state.pending_items.erase(found);
    }
}

// The guarded write from the game-running check on. `prepared` is the source as WRITE has
// just read it and applied the changes to; without it, the source is read here.
void guarded_write(AppState& state, const ChangeSet& changes, std::optional<SaveDocument> prepared,
                   const std::filesystem::path& target, bool allow_overwrite) {
    const std::filesystem::path folder = save_folder(state.folder_text);
    if (game_blocks_folder(state, folder)) {
        show_message(state, "Game is running", "Quit Dark Deity completely and try again.");
        return;
    }
    if (!prepared) {
        Result<SaveDocument> doc = read_and_apply(state, changes);
        if (!doc) {
            show_message(state, "Write failed (source file unchanged)",
                         with_held_file_advice(doc.error()));
            return;
        }
        prepared = std::move(*doc);
    }
    Result<std::filesystem::path> backup =
        backup_and_write(state, *prepared, folder, target, allow_overwrite);
    backup_rows_changed(state.backup_rows);  // a backup may be made even when the write fails
    if (!backup) {
        show_message(state, "Write failed (source file unchanged)",
                     with_held_file_advice(backup.error()));
        return;
    }
    const std::string name = path_text(target.filename());
    const std::string backup_text = path_text(*backup);
    state.status = "Wrote " + name + ". Backup: " + backup_text +
                   ". Turn off Steam Cloud if your save gets reverted.";
    remove_written_items(state, changes.item_additions);
    refresh_save_lists(state);
    show_message(state, "Done",
                 "Wrote " + name + "\nBackup: " + backup_text +
                     "\n\nStart the game and load this slot to check it.");
    // The roster shows the file on disk, also after the program's own overwrite.
    if (state.loaded && same_folder_on_disk(target, state.loaded->source_path)) {
        reread_loaded(state);
    }
}

}  // namespace

bool is_valid_new_file_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    return name.size() >= 5 && lower.ends_with(".ini") &&
           name.find_first_of("/:\\") == std::string_view::npos;
}

void write_action(AppState& state) {
    Result<ChangeSet> changes = build_change_set(state);
    if (!changes) {
        show_message(state, "Cannot write", changes.error());
        return;
    }
    const std::filesystem::path source = source_path(state.folder_text, state.selected_save);
    // The source is read and the set applied once: for the lines, and for the write itself
    // when no question comes between (a question's "Continue" reads the source again).
    std::vector<std::string> lines;
    Result<SaveDocument> doc = read_and_apply(state, *changes, &lines);
    if (!doc) {
        show_message(state, "Cannot write", with_held_file_advice(doc.error()));
        return;
    }
    if (lines.empty()) {
        state.preview_text = "(Nothing to change)";
        return;
    }
    state.preview_text = join_lines(lines);

    if (!state.save_as_new) {
        state.pending_confirm = PendingWrite{std::move(*changes),
                                             source,
                                             std::move(lines),
                                             "Overwrite the source file " + state.selected_save +
                                                 "? A backup is made automatically first.",
                                             true,
                                             source};
        return;
    }
    const std::string name = trim_white_space(state.new_file_name);
    if (!is_valid_new_file_name(name)) {
        show_message(state, "File name",
                     "The name must end in .ini and contain no path (e.g. Save3.ini).");
        return;
    }
    const std::filesystem::path target = save_folder(state.folder_text) / path_from_text(name);
    if (same_folder(path_text(target), path_text(source))) {
        show_message(state, "File name",
                     "Same as the source file. Pick another name or use 'Overwrite the source "
                     "file'.");
        return;
    }
    // Anything at the path (a file, a folder, a dangling link) counts as existing.
    if (platform::entry_exists(target)) {
        state.pending_confirm =
            PendingWrite{std::move(*changes),
                         target,
                         std::move(lines),
                         name + " already exists. Overwrite it? (a backup is made first)",
                         true,
                         source};
        return;
    }
    guarded_write(state, *changes, std::move(*doc), target, false);
}

void write_changes(AppState& state, const ChangeSet& changes, const std::filesystem::path& target,
                   bool allow_overwrite) {
    guarded_write(state, changes, std::nullopt, target, allow_overwrite);
}

void confirmed_write(AppState& state, const PendingWrite& pending) {
    // The question and its change lines were about one file; the Folder field or the save
    // choice may have changed while it waited.
    if (!same_folder(path_text(source_path(state.folder_text, state.selected_save)),
                     path_text(pending.source))) {
        show_message(state, "Write failed (source file unchanged)",
                     "The folder or the save file changed after WRITE was pressed. Press WRITE "
                     "again.");
        return;
    }
    if (!source_is_loaded(state)) {
        show_message(state, "Cannot write", not_loaded_message);
        return;
    }
    write_changes(state, pending.change_set, pending.target, pending.allow_overwrite);
}

}  // namespace qm
