#pragma once
// One line of advice after a message whose cause is common and has a simple remedy.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/state.h"

namespace qm {

inline constexpr std::string_view held_file_advice =
    "The game, cloud sync, an antivirus scanner or the search indexer may hold the file: close "
    "the game or wait a moment, then try again.";
inline constexpr std::string_view missing_folder_advice =
    "Use Browse folder\u2026 to find your saves.";

// The code of the last "(os error {code})" in a message, if there is one.
std::optional<int> os_error_code(std::string_view message);
// A write or restore message, with held_file_advice on its own line when the system denied
// access or another program held the file.
std::string with_held_file_advice(std::string message);
// A message about the save folder, with missing_folder_advice on its own line when the
// folder (the one of the Folder field) does not exist.
std::string with_missing_folder_advice(const std::filesystem::path& folder, std::string message);
std::string with_missing_folder_advice(const AppState& state, std::string message);

}  // namespace qm
