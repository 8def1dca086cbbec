#pragma once
// A save folder with two saves, a backup folder, and an Environment whose game-running
// answer the test sets and whose calls it counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/loaded_file_watch.h"
#include "app/save_lists.h"
#include "app/state.h"
#include "core/paths.h"
#include "core/save_document.h"
#include "core/save_model.h"
#include "support/fixtures.h"

namespace qm::test {

// Equal bytes; on failure tells the sizes and the first differing offset instead of printing
// whole saves.
inline ::testing::AssertionResult same_bytes(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return ::testing::AssertionFailure()
           << "sizes " << a.size() << " and " << b.size() << ", first difference at " << at;
}

struct SaveFolder {
    TempDir dir;
    std::filesystem::path saves = dir.path() / "saves";
    std::filesystem::path backups = dir.path() / "backups";
    std::filesystem::path game_folder = dir.path() / "game-saves";  // the "default" folder
    bool game_running = false;
    int game_checks = 0;
    std::vector<std::filesystem::path> opened;
    bool file_manager_starts = true;
    AppState state;

    SaveFolder() {
        SaveSpec first;  // 12500 gold, 3 characters
        SaveSpec second;
        second.gold = 777;
        dir.write("saves/Save1.ini", save_text(first));
        dir.write("saves/Save2.ini", save_text(second));
        state.folder_text = path_text(saves);
        state.selected_save = "Save1.ini";
        state.backup_dir = backups;
        state.env.game_is_running = [this] {
            ++game_checks;
            return game_running;
        };
        state.env.default_save_folder = [this] { return game_folder; };
        state.env.open_folder = [this](const std::filesystem::path& p) {
            opened.push_back(p);
            return file_manager_starts;
        };
        refresh_save_lists(state);
        load_source();
    }

    // What a load does to the state, without the load flow's messages.
    void load_source() {
        Result<SaveDocument> doc = load_save_document(saves / state.selected_save);
        if (!doc) {
            ADD_FAILURE() << doc.error();
            return;
        }
        state.roster_rows = build_roster(*doc).rows;
        state.loaded = std::move(*doc);
        state.loaded_watch = watch_from(file_stamp(saves / state.selected_save));
    }

    // Every file below `folder` (relative name → bytes).
    static std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const auto relative = std::filesystem::relative(it->path(), folder).generic_string();
            files[relative] = it->is_regular_file() ? read_bytes(it->path()) : "<folder>";
        }
        return files;
    }

    // Equal file sets; on failure names only the files that differ (saves are long lines).
    static ::testing::AssertionResult same_files(const std::map<std::string, std::string>& a,
                                                 const std::map<std::string, std::string>& b) {
        std::string differing;
        for (const auto& [name, bytes] : a) {
            const auto other = b.find(name);
            if (other == b.end())
                differing += " -" + name;
            else if (other->second != bytes)
                differing += " ~" + name;
        }
        for (const auto& [name, bytes] : b) {
            if (!a.contains(name)) differing += " +" + name;
        }
        if (differing.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "files differ:" << differing;
    }

    static double gold_of(const std::filesystem::path& save) {
        Result<SaveDocument> doc = load_save_document(save);
        if (!doc) {
            ADD_FAILURE() << doc.error();
            return -1;
        }
        Result<GoldValue> gold = read_gold(*doc);
        if (!gold) {
            ADD_FAILURE() << gold.error();
            return -1;
        }
        return gold->value;
    }

    SaveFolder(const SaveFolder&) = delete;  // the Environment's answers point into it
    SaveFolder& operator=(const SaveFolder&) = delete;
};

class SaveFolderTest : public ::testing::Test, protected SaveFolder {};

}  // namespace qm::test
