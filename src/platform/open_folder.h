#pragma once
// Shows a folder in the system's file manager; does not wait, and failures are ignored.
#include <filesystem>

namespace qm {

void open_in_file_manager(const std::filesystem::path& folder);

}  // namespace qm
