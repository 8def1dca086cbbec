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
#include "app/work.h"
#include "core/backups.h"
#include "core/change_set.h"
#include "core/locations.h"
#include "core/paths.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/save_names.h"
#include "core/text.h"
#include "core/write_with_backup.h"
#include "os/identity.h"

namespace qm {
namespace {

constexpr const char* write_failed = "Write failed (source file unchanged)";

// The source read afresh with the change set applied; its change lines, when asked for.
Result<SaveDocument> read_and_apply(const SourceCopy& source, const ChangeSet& changes,
                                    const LoadProgress& progress,
                                    std::vector<std::string>* lines = nullptr) {
    Result<SaveDocument> doc = read_source(source, progress);
    if (!doc) return doc;
    Result<std::vector<std::string>> applied = apply_change_set(changes, *doc);
    if (!applied) return fail(applied.error());
    if (lines) *lines = std::move(*applied);
    return doc;
}

// What the guarded write takes from the state when it starts; its job reads nothing else.
struct WriteOrder {
    ChangeSet changes;
    SourceCopy source;
    std::filesystem::path folder;
    std::filesystem::path target;
    std::filesystem::path backup_dir;
    bool allow_overwrite = false;
    Environment env;                 // for the game-running check
    std::vector<std::string> lines;  // the change lines of a source already read and changed
};

// The "before-write" backup and the safe write of a document that holds the changes, both
// through the save folder held once (core/write_with_backup.h); a failure's message comes
// with the advice for the step that failed. The write takes most of the time: the bar moves
// from 0.3 to 0.9 with its steps.
Result<WriteDone> backup_and_write(const WriteOrder& order, const SaveDocument& doc,
                                   WorkProgress& progress) {
    progress.report("Backing up\u2026", 0.2f);
    bool writing = false;  // the write's steps have begun: the backup is made
    SafeWriteOptions options;
    options.progress = [&progress, &writing,
                        step = "Writing " + path_text(order.target.filename()) +
                               "\u2026"](float done) {
        writing = true;
        progress.report(step, 0.3f + 0.6f * done);
    };
    Result<WriteDone> done =
        write_with_backup(doc, order.target, order.backup_dir, order.allow_overwrite, options,
                          file_steps(progress, "Backing up", 0.2f, 0.3f));
    if (done) return done;
    return fail(writing ? with_write_advice(done.error(), order.target.parent_path())
                        : with_backup_advice(done.error(), order.folder, order.backup_dir));
}

// Items queued after WRITE was pressed were not written and stay queued; of equal rows,
// the earliest is taken first.
void remove_written_items(AppState& state, const std::vector<ItemAddition>& written) {
    for (const ItemAddition& item : written) {
        const auto found = std::find(state.pending_items.begin(), state.pending_items.end(), item);
        if (found != state.pending_items.end()) state.pending_items.erase(found);
    }
}

// The last paragraph of "Done": how to check the written file in the game, or that the game
// will not read it.
std::string check_in_game_text(const std::string& name, const AppState& state) {
    if (is_save_file_name(name)) return "Start the game and load this slot to check it.";
    std::string text = "The game will not load " + name +
                       ": it reads only saves named Save{number}.ini and battlesave.ini, and the "
                       "save list here does not offer it either.";
    if (!state.name_suggestions.empty()) {
        text +=
            " To play it, write again under a name such as " + state.name_suggestions.front() + ".";
    }
    return text;
}

// A successful write's result: the status, the items, the lists, the preview box marked as
// written, "Done", and the roster read again when the write replaced the loaded save.
WorkResult written(const WriteOrder& order, const WriteDone& done, std::vector<std::string> lines,
                   std::optional<LoadedAgain> again) {
    return [items = order.changes.item_additions, name = path_text(order.target.filename()),
            folder = order.target.has_parent_path() ? path_text(order.target.parent_path())
                                                    : std::string("."),
            backup_text = path_text(done.backup), lines = std::move(lines),
            // A file with other names (hard links): they still show the old content.
            others = other_names_note(order.target, done.other_names),
            again = std::move(again)](AppState& state) mutable {
        state.status = "Wrote " + name + ". Backup: " + backup_text +
                       ". Turn off Steam Cloud if your save gets reverted.";
        if (!others.empty()) state.status += " " + others;
        remove_written_items(state, items);
        refresh_save_lists(state);
        // The lines are on disk now, no longer waiting for WRITE.
        state.preview_text = "Written to " + name + ":\n" + join_lines(lines);
        show_message(state, "Done",
                     "Wrote " + name + " in " + folder + "\nBackup: " + backup_text +
                         (others.empty() ? "" : "\n" + others) + "\n\n" +
                         check_in_game_text(name, state));
        if (again) put_loaded_again(state, std::move(*again));
    };
}

// The guarded write's job, from the game-running check on. `prepared` is the source as WRITE
// has just read it and applied the changes to; without it, the source is read here.
WorkResult write_job(const WriteOrder& order, std::optional<SaveDocument> prepared,
                     WorkProgress& progress) {
    if (game_blocks_folder(order.env, order.folder)) {
        return message_when_done("Game is running", "Quit Dark Deity completely and try again.");
    }
    std::vector<std::string> lines = order.lines;
    if (!prepared) {
        Result<SaveDocument> doc =
            read_and_apply(order.source, order.changes,
                           reading_progress(progress, order.source.path, 0.0f, 0.2f), &lines);
        if (!doc) {
            return message_when_done(write_failed,
                                     with_read_advice(doc.error(), order.source.path));
        }
        prepared = std::move(*doc);
    }
    Result<WriteDone> backup = backup_and_write(order, *prepared, progress);
    prepared.reset();  // the written document is not needed for reading the file again
    // A backup may be made even when the write fails.
    if (!backup) {
        return backups_changed_then(message_when_done(write_failed, backup.error()));
    }
    // The roster shows the file on disk, also after the program's own overwrite.
    std::optional<LoadedAgain> again;
    const std::optional<SaveDocument>& loaded = order.source.loaded;
    if (loaded && same_folder_on_disk(order.target, loaded->source_path)) {
        progress.report(reading_step(loaded->source_path), 0.9f);
        again = read_loaded_again(loaded->source_path,
                                  reading_progress(progress, loaded->source_path, 0.9f, 1.0f));
    }
    return backups_changed_then(written(order, *backup, std::move(lines), std::move(again)));
}

// `prepared`: the source already read and changed, with its change lines.
void guarded_write(AppState& state, ChangeSet changes, std::optional<SaveDocument> prepared,
                   std::vector<std::string> lines, const std::filesystem::path& target,
                   bool allow_overwrite) {
    WriteOrder order{std::move(changes),
                     copy_source(state),
                     save_folder(state.folder_text),
                     target,
                     state.backup_dir,
                     allow_overwrite,
                     state.env,
                     std::move(lines)};
    std::string first_step = prepared ? "Backing up\u2026" : reading_step(order.source.path);
    start_work(state, "WRITE", std::move(first_step), JobKind::write,
               [order = std::move(order),
                prepared = std::move(prepared)](WorkProgress& progress) mutable -> WorkResult {
                   return write_job(order, std::move(prepared), progress);
               });
}

// The rest of WRITE, once the source was read and the change set applied to it.
void ask_or_write(AppState& state, ChangeSet changes, const std::filesystem::path& source,
                  Result<SaveDocument> doc, std::vector<std::string> lines) {
    if (!doc) {
        show_message(state, "Cannot write", with_read_advice(doc.error(), source));
        return;
    }
    if (lines.empty()) {
        state.preview_text = "(Nothing to change)";
        return;
    }
    state.preview_text = join_lines(lines);

    if (!state.save_as_new) {
        state.pending_confirm = PendingWrite{std::move(changes),
                                             source,
                                             std::move(lines),
                                             "Overwrite the source file " + state.selected_save +
                                                 "? A backup is made automatically first.",
                                             true,
                                             source};
        return;
    }
    const std::string name = trim_white_space(state.new_file_name);
    if (std::string problem = new_file_name_problem(name); !problem.empty()) {
        show_message(state, "File name", std::move(problem));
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
    if (os::entry_exists(target)) {
        state.pending_confirm =
            PendingWrite{std::move(changes),
                         target,
                         std::move(lines),
                         name + " already exists. Overwrite it? (a backup is made first)",
                         true,
                         source};
        return;
    }
    guarded_write(state, std::move(changes), std::move(*doc), std::move(lines), target, false);
}

}  // namespace

std::string new_file_name_problem(std::string_view name) {
    // What backups copy and restores bring back: a new file is never one they would miss.
    if (!counts_as_save(path_from_text(name)) ||
        name.find_first_of("/:\\") != std::string_view::npos) {
        return "The name must end in .ini and contain no path (e.g. Save3.ini).";
    }
    // Checked on every system: the bytes would go to the device, on Windows or on a folder
    // that Windows shares.
    if (is_reserved_device_name(path_from_text(name))) {
        return std::string(name) + " cannot be a file name: " + reserved_names_rule +
               ". Pick another name (e.g. Save3.ini).";
    }
    return {};
}

void write_action(AppState& state) {
    Result<ChangeSet> changes = build_change_set(state);
    if (!changes) {
        show_message(state, "Cannot write", changes.error());
        return;
    }
    // The source is read and the set applied once: for the lines, and for the write itself
    // when no question comes between (a question's "Continue" reads the source again).
    start_on_source(
        state, "WRITE",
        [changes = std::move(*changes)](const SourceCopy& source,
                                        WorkProgress& progress) mutable -> WorkResult {
            std::vector<std::string> lines;
            Result<SaveDocument> doc = read_and_apply(
                source, changes, reading_progress(progress, source.path, 0.0f, 0.9f), &lines);
            return [changes = std::move(changes), path = source.path, doc = std::move(doc),
                    lines = std::move(lines)](AppState& state) mutable {
                ask_or_write(state, std::move(changes), path, std::move(doc), std::move(lines));
            };
        });
}

void write_changes(AppState& state, const ChangeSet& changes, const std::filesystem::path& target,
                   bool allow_overwrite) {
    guarded_write(state, changes, std::nullopt, {}, target, allow_overwrite);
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
