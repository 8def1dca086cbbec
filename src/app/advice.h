#pragma once
// One line of advice after a message whose cause is common and has a simple remedy. The
// advice fits the kind of the system's error in the message: permissions, a full disk, a
// read-only drive, a file another program holds.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/state.h"

namespace qm {

inline constexpr std::string_view held_file_advice =
    "Close the game, cloud sync or antivirus that may hold the file, then try again.";
inline constexpr std::string_view missing_folder_advice =
    "Use Browse folder\u2026 to find your saves.";
// "You may not write in {folder}. Choose a folder you own, or fix its permissions."
std::string write_permission_advice(const std::filesystem::path& folder);
// "You may not read {path}. Fix its permissions, then try again."
std::string read_permission_advice(const std::filesystem::path& path);
// "The disk that holds {folder} is full. Free some space on it, then try again."
std::string disk_full_advice(const std::filesystem::path& folder);
// "{folder} is on a read-only drive. Choose a folder on another drive, then try again."
std::string read_only_advice(const std::filesystem::path& folder);

// The code of the last "(os error {code})" in a message, if there is one.
std::optional<int> os_error_code(std::string_view message);
// The message of a step that writes into `folder` (the temporary file and the rename of a
// write, the copies of a restore), with the advice that fits its error on a line of its own.
std::string with_write_advice(std::string message, const std::filesystem::path& folder);
// The message of a step that reads `path`: advice for permissions and held files only.
std::string with_read_advice(std::string message, const std::filesystem::path& path);
// The message of a backup of `save_folder` into `backup_folder`: it reads the saves and
// writes into the backup folder, so permissions point at the one or the other.
std::string with_backup_advice(std::string message, const std::filesystem::path& save_folder,
                               const std::filesystem::path& backup_folder);
// A message about the save folder, with missing_folder_advice on its own line when the
// folder (the one of the Folder field) does not exist.
std::string with_missing_folder_advice(const std::filesystem::path& folder, std::string message);
std::string with_missing_folder_advice(const AppState& state, std::string message);

}  // namespace qm
