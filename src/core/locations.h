#pragma once
// Where the program looks: the save folder, the game folder, the save lists.
// Nothing here fails: an unreadable folder lists nothing.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qm {

// LOCALAPPDATA/Dark_Deity; on Linux without LOCALAPPDATA the Proton prefix's save folder
// when one exists; otherwise ".".
std::filesystem::path default_save_folder();
// The first game folder (Steam install) that holds Items.csv. Windows: the three fixed
// candidates, then the libraries of the Steam folder that the registry names.
std::optional<std::filesystem::path> find_game_folder();
// Save file names in the folder, sorted by their UTF-8 bytes; the bare {reason} when the
// folder cannot be listed (missing, no permission, a listing that broke off).
Result<std::vector<std::string>> list_save_files(const std::filesystem::path& folder);
// The name with the latest last-write time; ties go to the later name.
std::optional<std::string> newest_save(const std::filesystem::path& folder,
                                       const std::vector<std::string>& names);
// Up to `count` names "Save{n}.ini" (n = 1..99) that do not exist in the folder.
std::vector<std::string> free_save_names(const std::filesystem::path& folder, std::size_t count);
// Folder equality: same components byte for byte, "\" and "/" alike, letter case counting.
bool same_folder(const std::string& a, const std::string& b);
// The same folder as far as the file system is concerned: same device and inode (volume
// serial number and file index on Windows), whatever the spelling: links, letter case, 8.3
// short names, junctions. When either cannot be opened, same_folder on their texts.
bool same_folder_on_disk(const std::filesystem::path& a, const std::filesystem::path& b);

// The Steam search in pieces, with their inputs as parameters (tests use fake Steam trees).
// The "path" values of a libraryfolders.vdf (also the older number -> path form).
std::vector<std::filesystem::path> library_folder_paths(std::string_view vdf_text);
// The Steam roots that exist, then the libraries their steamapps/libraryfolders.vdf lists;
// only folders that exist, each once (canonical paths compared).
std::vector<std::filesystem::path> steam_libraries_of(
    const std::vector<std::filesystem::path>& roots);
// steamapps/common/Dark Deity of the first library where it holds Items.csv.
std::optional<std::filesystem::path> find_game_folder_in(
    const std::vector<std::filesystem::path>& libraries);
#ifndef _WIN32
// ~/.steam/steam, ~/.local/share/Steam and the Flatpak root, with their libraries.
std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& home);
// compatdata/<app id>/pfx/.../AppData/Local/Dark_Deity: first library, lowest app id.
std::optional<std::filesystem::path> proton_save_folder(
    const std::vector<std::filesystem::path>& libraries);
#endif

}  // namespace qm
