#include "app/save_lists.h"

#include <algorithm>
#include <utility>

#include "app/load.h"
#include "core/paths.h"

namespace qm {
namespace {

// How long the window's thread waits for a listing it has just asked for before drawing on:
// a local folder answers within it, so its lists show no flash of emptiness.
constexpr std::chrono::milliseconds quick_listing{15};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void put_in_place(AppState& state, SaveListAnswer answer) {
    state.save_files = std::move(answer.saves);
    state.save_list_note = std::move(answer.note);
    // The loaded save stays chosen where the list does not offer its name (one opened with
    // "Open other file…"): the choice names what Preview and WRITE act on.
    if (!listed(state.save_files, state.selected_save) && !source_is_loaded(state)) {
        state.selected_save = answer.newest.value_or("");
    }
    state.name_suggestions = std::move(answer.free_names);
    if (state.new_file_name.empty() || listed(state.save_files, state.new_file_name)) {
        state.new_file_name =
            state.name_suggestions.empty() ? std::string() : state.name_suggestions.front();
    }
}

// The answer to the latest question, for the folder the field still names: in place, then
// what was asked to follow it.
void take_answer(AppState& state, SaveListAnswer answer) {
    SaveListing& listing = state.save_listing;
    if (!listing.asked || answer.question.generation != listing.asked->generation ||
        answer.question.folder_text != state.folder_text) {
        return;
    }
    listing.asked.reset();
    listing.shown = answer.question.folder_text;
    const SaveListThen then = std::exchange(listing.then, {});
    put_in_place(state, std::move(answer));
    if (then) then(state);
}

}  // namespace

void refresh_save_lists(AppState& state, SaveListThen then) {
    SaveListing& listing = state.save_listing;
    SaveListQuestion question{state.folder_text, ++listing.generation};
    listing.asked = question;
    listing.then = std::move(then);
    if (save_lists_pending(state)) {
        state.save_files.clear();
        state.save_list_note.clear();
        state.name_suggestions.clear();
    }
    if (!state.env.wake_from_work) {
        take_answer(state, answer_save_list(question));
        return;
    }
    if (!listing.lister) {
        listing.lister = std::make_shared<SaveLister>(answer_save_list, state.env.wake_from_work);
    }
    listing.lister->ask(std::move(question));
    // An answer to an earlier question may come first: it is dropped, and the wait goes on.
    const auto until = std::chrono::steady_clock::now() + quick_listing;
    while (listing.asked) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) break;
        std::optional<SaveListAnswer> answer = listing.lister->take(left);
        if (!answer) break;
        take_answer(state, std::move(*answer));
    }
}

void settle_save_lists(AppState& state) {
    if (!state.save_listing.lister) return;
    if (std::optional<SaveListAnswer> answer = state.save_listing.lister->take()) {
        take_answer(state, std::move(*answer));
    }
}

bool save_lists_pending(const AppState& state) {
    const SaveListing& listing = state.save_listing;
    return listing.asked && listing.shown != listing.asked->folder_text;
}

void stop_save_lister(SaveListing& listing) {
    listing.lister.reset();
}

void folder_typed(AppState& state) {
    state.folder_text = path_text(save_folder(state.folder_text));
    refresh_save_lists(state);
}

}  // namespace qm
