#include "app/chooser.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "app/items.h"
#include "app/load.h"
#include "app/save_lists.h"
#include "app/state.h"
#include "app/work.h"
#include "core/paths.h"
#include "core/text.h"

namespace qm {
namespace {

using ListFolder = Environment::ListFolder;

// What the chooser shows of a folder's entries: its folders, and for a save (or for a save
// folder, to show what is in it) its .ini files.
std::vector<ChooserEntry> shown_entries(const std::filesystem::path& folder,
                                        std::vector<FolderEntry> listed, ChooserPurpose purpose) {
    std::vector<ChooserEntry> entries;
    for (FolderEntry& entry : listed) {
        const bool file_shown = purpose != ChooserPurpose::game_folder && is_ini_path(entry.name);
        if (!entry.folder && !file_shown) continue;
        entries.push_back(ChooserEntry{path_text(entry.name), folder / entry.name, entry.folder});
    }
    const auto key = [](const ChooserEntry& entry) {
        const bool hidden = !entry.name.empty() && entry.name.front() == '.';
        return std::make_tuple(!entry.folder, hidden, ascii_lower(entry.name), entry.name);
    };
    std::sort(entries.begin(), entries.end(),
              [&key](const ChooserEntry& a, const ChooserEntry& b) { return key(a) < key(b); });
    return entries;
}

struct Listing {
    std::filesystem::path folder;
    std::vector<ChooserEntry> entries;
    std::string problem;
};

Listing list_one(const ListFolder& list, const std::filesystem::path& folder,
                 ChooserPurpose purpose) {
    if (!list) return Listing{folder, {}, "No folder can be listed here."};
    Result<std::vector<FolderEntry>> listed = list(folder);
    if (!listed) return Listing{folder, {}, listed.error()};
    return Listing{folder, shown_entries(folder, std::move(*listed), purpose), {}};
}

// The first folder from `start` upwards that can be listed; `start` itself (with its problem)
// when none can.
Listing list_nearest(const ListFolder& list, const std::filesystem::path& start,
                     ChooserPurpose purpose) {
    Listing first = list_one(list, start, purpose);
    std::filesystem::path folder = start;
    Listing listing = first;
    while (!listing.problem.empty() && folder.has_relative_path()) {
        folder = folder.parent_path();
        listing = list_one(list, folder, purpose);
    }
    return listing.problem.empty() ? listing : first;
}

std::string folder_name(const std::filesystem::path& folder) {
    const std::filesystem::path name = folder.filename();
    return path_text(name.empty() ? folder : name);
}

// Lists `folder` as work off the window's thread; the listing replaces what the chooser
// shows when it arrives, if the chooser is still open. With `places`, the chooser's places
// are found on the way.
void start_listing(AppState& state, const std::filesystem::path& folder, bool nearest,
                   bool places) {
    Chooser& chooser = *state.chooser;
    chooser.listed = false;
    chooser.problem.clear();
    start_work(
        state, "the folder listing",
        "Reading the folder " + (folder.empty() ? std::string() : folder_name(folder)) + "\u2026",
        JobKind::read,  // only reads: a listing that hangs is left behind when the window closes
        [list = state.env.list_folder, find_places = places ? state.env.places : nullptr,
         start = folder, nearest, purpose = chooser.purpose](WorkProgress&) -> WorkResult {
            std::optional<std::vector<Place>> found;
            if (find_places) found = find_places();
            // No folder to start in: the first place (home).
            std::filesystem::path folder = start;
            if (folder.empty()) {
                folder = found && !found->empty() ? found->front().path : ".";
            }
            Listing listing =
                nearest ? list_nearest(list, folder, purpose) : list_one(list, folder, purpose);
            return [listing = std::move(listing), found = std::move(found)](AppState& state) {
                if (!state.chooser) return;  // closed meanwhile
                Chooser& shown = *state.chooser;
                shown.folder = listing.folder;
                shown.entries = listing.entries;
                shown.problem = listing.problem;
                if (found) shown.places = *found;
                shown.listed = true;
                static std::size_t listings = 0;  // across choosers: no two listings alike
                shown.shown = ++listings;
            };
        });
}

}  // namespace

bool pickers_in_window(const AppState& state) {
    return state.env.in_window_pickers || state.controller_in_use || !state.env.pick;
}

void open_chooser(AppState& state, ChooserPurpose purpose, const std::filesystem::path& start) {
    Chooser chooser;
    chooser.purpose = purpose;
    chooser.folder = start;
    if (purpose == ChooserPurpose::save_file) chooser.focus = state.selected_save;
    state.chooser = std::move(chooser);
    start_listing(state, start, true, true);
}

void chooser_go(AppState& state, const std::filesystem::path& folder) {
    if (!state.chooser) return;
    Chooser& chooser = *state.chooser;
    // Up: the focus lands on the folder just left.
    const bool up = folder == chooser.folder.parent_path() && folder != chooser.folder;
    chooser.focus = up ? path_text(chooser.folder.filename()) : std::string();
    chooser.entries.clear();
    chooser.folder = folder;
    start_listing(state, folder, false, false);
}

void chooser_choose(AppState& state, const std::filesystem::path& chosen) {
    if (!state.chooser) return;
    const ChooserPurpose purpose = state.chooser->purpose;
    state.chooser.reset();
    switch (purpose) {
        case ChooserPurpose::save_folder:
            state.folder_text = path_text(chosen);
            refresh_save_lists(state);
            break;
        case ChooserPurpose::save_file:
            open_save_path(state, chosen);
            break;
        case ChooserPurpose::game_folder:
            use_game_folder(state, chosen);
            break;
    }
}

void close_chooser(AppState& state) {
    state.chooser.reset();
}

const char* chooser_title(ChooserPurpose purpose) {
    switch (purpose) {
        case ChooserPurpose::save_folder:
            return "Choose the save folder";
        case ChooserPurpose::save_file:
            return "Open a save file";
        case ChooserPurpose::game_folder:
            return "Choose the game folder";
    }
    return "";
}

}  // namespace qm
