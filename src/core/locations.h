#pragma once
// Where the program looks: the save folder, the game folder, the save lists.
// Nothing here fails: an unreadable folder lists nothing.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// LOCALAPPDATA/Dark_Deity; on Linux without LOCALAPPDATA the Proton prefix's save folder
// when one exists; otherwise ".".
std::filesystem::path default_save_folder();
// The first game folder (Steam install) that holds Items.csv.
std::optional<std::filesystem::path> find_game_folder();
// Save file names in the folder, sorted by their UTF-8 bytes.
std::vector<std::string> list_save_files(const std::filesystem::path& folder);
// The name with the latest last-write time; ties go to the later name.
std::optional<std::string> newest_save(const std::filesystem::path& folder,
                                       const std::vector<std::string>& names);
// Up to `count` names "Save{n}.ini" (n = 1..99) that do not exist in the folder.
std::vector<std::string> free_save_names(const std::filesystem::path& folder, std::size_t count);
// Folder equality: same components byte for byte, "\" and "/" alike, letter case counting.
bool same_folder(const std::string& a, const std::string& b);

}  // namespace qm
