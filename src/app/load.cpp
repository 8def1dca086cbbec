#include "app/load.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/actions.h"
#include "app/advice.h"
#include "app/chooser.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "core/change_set.h"
#include "core/locations.h"
#include "core/paths.h"
#include "core/save_document.h"
#include "core/save_model.h"
#include "core/save_names.h"
#include "core/text.h"

namespace qm {
namespace {

constexpr const char* not_opened_title = "Not opened";

// "#{index}: {message}", appended piece by piece: GCC 12 at -O3 warns falsely of overlapping
// copies in "#" + std::to_string(…).
std::string failure_text(const RosterFailure& failure) {
    std::string text = "#";
    text += std::to_string(failure.index);
    text += ": ";
    text += failure.message;
    return text;
}

}  // namespace

std::optional<std::filesystem::path> pick_path(AppState& state, PickerKind kind,
                                               ChooserPurpose purpose,
                                               const std::filesystem::path& start) {
    if (!pickers_in_window(state)) {
        PickerAnswer answer = state.env.pick(kind, start);
        if (!answer.unavailable) return answer.path;
    }
    open_chooser(state, purpose, start);
    return std::nullopt;
}

void browse_folder(AppState& state) {
    const auto folder = pick_path(state, PickerKind::folder, ChooserPurpose::save_folder,
                                  save_folder(state.folder_text));
    if (!folder) return;
    state.folder_text = path_text(absolute_path(*folder));
    refresh_save_lists(state);
}

void open_other_file(AppState& state) {
    const auto file = pick_path(state, PickerKind::save_file, ChooserPurpose::save_file,
                                save_folder(state.folder_text));
    if (file) open_save_path(state, *file);
}

void open_save_path(AppState& state, const std::filesystem::path& given) {
    const std::filesystem::path file = absolute_path(given);
    if (!file.has_parent_path() || !file.has_filename()) return;
    state.folder_text = path_text(file.parent_path());
    refresh_save_lists(state);
    state.selected_save = path_text(file.filename());
    load_selected_save(state);
}

SourceCopy copy_source(const AppState& state) {
    return SourceCopy{source_path(state.folder_text, state.selected_save), state.loaded};
}

Result<SaveDocument> read_source(const SourceCopy& source, const LoadProgress& progress) {
    return source.loaded ? reload_save_document(source.path, *source.loaded, progress)
                         : load_save_document(source.path, progress);
}

namespace {

// The status line after a load of `save` failed: it names what stays loaded, if anything,
// so the roster, the gold and the selection beside it are never taken for the failed file's.
std::string not_loaded_status(const AppState& state, const std::string& save) {
    std::string text = "Could not load " + (save.empty() ? std::string("the save") : save) + ". ";
    if (!state.loaded) return text + "No save is loaded.";
    return text + path_text(state.loaded->source_path.filename()) + " stays loaded.";
}

// A load's result: the read failed. Nothing is loaded: no rows, no selection, no preview.
WorkResult unreadable(std::string message, std::string save) {
    return [message = std::move(message), save = std::move(save)](AppState& state) {
        state.loaded.reset();
        state.roster_rows.clear();
        state.roster_current = true;
        state.selected_indices.clear();
        state.preview_text.clear();
        state.status = not_loaded_status(state, save);
        show_message(state, "Could not read save", message);
    };
}

// A load's result: the document was read and its roster built, or a character failed.
// `stamp` is the file as it was just before the reading.
WorkResult loaded(SaveDocument document, Roster roster, std::string save,
                  std::optional<FileStamp> stamp) {
    return [document = std::move(document), roster = std::move(roster), save = std::move(save),
            stamp](AppState& state) mutable {
        if (roster.failure) {
            // The new document is dropped; the previous one stays loaded, and everything on
            // screen (rows, gold, selection) stays its own.
            state.status = not_loaded_status(state, save);
            show_message(state, "Bad character data", failure_text(*roster.failure));
            return;
        }
        state.roster_rows = std::move(roster.rows);
        state.roster_current = true;
        state.status = "Loaded " + save + ": " + format_whole(roster.gold) + " gold, " +
                       std::to_string(state.roster_rows.size()) +
                       " characters. Nothing changed yet.";
        state.selected_indices.clear();
        state.preview_text.clear();
        state.loaded = std::move(document);
        state.loaded_gold = roster.gold;
        state.loaded_watch = watch_from(stamp);
    };
}

}  // namespace

void start_on_source(AppState& state, std::string name, SourceJob job) {
    SourceCopy source = copy_source(state);
    std::string first_step = reading_step(source.path);
    start_work(state, std::move(name), std::move(first_step), JobKind::read,
               [source = std::move(source), job = std::move(job)](WorkProgress& progress) {
                   return job(source, progress);
               });
}

namespace {

// The load's job: `save` is the name the status line gives the file, `folder` the folder the
// advice looks at when the file cannot be read.
WorkResult load_job(const SourceCopy& source, const std::filesystem::path& folder,
                    const std::string& save, WorkProgress& progress) {
    // Taken first: a change made while the file is read shows as one.
    const std::optional<FileStamp> stamp = file_stamp(source.path);
    Result<SaveDocument> document =
        read_source(source, reading_progress(progress, source.path, 0.8f));
    if (!document) return unreadable(with_missing_folder_advice(folder, document.error()), save);
    progress.report("Reading the characters of " + save + "\u2026", 0.8f);
    Roster roster = build_roster(*document);
    return loaded(std::move(*document), std::move(roster), save, stamp);
}

}  // namespace

void load_selected_save(AppState& state) {
    start_on_source(state, "Load",
                    [folder = save_folder(state.folder_text), save = state.selected_save](
                        const SourceCopy& source, WorkProgress& progress) {
                        return load_job(source, folder, save, progress);
                    });
}

void load_again(AppState& state) {
    if (!state.loaded) return;
    const std::filesystem::path file = state.loaded->source_path;
    SourceCopy source{file, state.loaded};
    start_work(state, "Load again", reading_step(file), JobKind::read,
               [source = std::move(source), folder = file.parent_path(),
                save = path_text(file.filename())](WorkProgress& progress) {
                   return load_job(source, folder, save, progress);
               });
}

bool source_is_loaded(const AppState& state) {
    return state.loaded && same_folder_on_disk(source_path(state.folder_text, state.selected_save),
                                               state.loaded->source_path);
}

LoadedAgain read_loaded_again(const std::filesystem::path& source) {
    LoadedAgain again;
    again.stamp = file_stamp(source);
    Result<SaveDocument> document = load_save_document(source);
    if (!document) {
        again.failure = document.error();
        return again;
    }
    again.roster = build_roster(*document);
    if (again.roster.failure) {
        again.failure = failure_text(*again.roster.failure);
        return again;
    }
    again.document = std::move(*document);
    return again;
}

void put_loaded_again(AppState& state, LoadedAgain again) {
    if (!state.loaded) return;
    if (!again.failure.empty()) {
        state.roster_current = false;
        state.status += " Reading " + path_text(state.loaded->source_path.filename()) +
                        " again failed, so the roster shows it as before: " + again.failure;
        return;
    }
    if (again.roster.rows.size() != state.roster_rows.size()) state.selected_indices.clear();
    state.roster_rows = std::move(again.roster.rows);
    state.roster_current = true;
    state.loaded = std::move(*again.document);
    state.loaded_gold = again.roster.gold;
    state.loaded_watch = watch_from(again.stamp);
}

bool is_ini_path(const std::filesystem::path& path) {
    return counts_as_save(path.filename());
}

void open_dropped_files(AppState& state, const std::vector<std::filesystem::path>& paths) {
    // Nothing dropped passes without a word: what is not a save, or what comes while work
    // runs, is answered with the reason.
    const auto save = std::find_if(paths.begin(), paths.end(), is_ini_path);
    if (save == paths.end()) {
        if (!paths.empty()) {
            show_message(state, not_opened_title,
                         "Drop a save file (.ini) to open it; " +
                             path_text(paths.front().filename()) + " is not one.");
        }
        return;
    }
    const FrameAction drop = action::OpenDroppedFiles{paths};
    if (!may_act(state, drop) && state.work) {
        show_message(state, not_opened_title,
                     "Wait until " + state.work->name + " has finished, then drop the file again.");
        return;
    }
    perform_frame_action(state, drop);
}

void open_first_save(AppState& state, const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths) {
        if (is_ini_path(path)) {
            open_save_path(state, path);
            return;
        }
    }
}

}  // namespace qm
