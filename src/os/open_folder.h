#pragma once
// Handing a folder or a link to the system's own programs: the file browser, the program
// registered for a link's scheme (open_folder_posix.cpp: xdg-open; open_folder_windows.cpp:
// Explorer). Nothing waits for the program started.
#include <filesystem>
#include <string_view>

namespace qm::os {

// Starts the system's file browser on the folder without waiting for it to close; false when
// none could be started.
bool open_in_file_browser(const std::filesystem::path& folder);

// A link the system may be asked to open: a lower-case scheme, "://", then only letters,
// digits and "/._~-", so nothing in it can be read as an option or a second argument.
bool is_plain_link(std::string_view link);
// Hands such a link (steam://open/keyboard) to the program registered for its scheme, the way
// open_in_file_browser starts the file browser (xdg-open; Explorer on Windows), without
// waiting for it. False when the link is not plain or nothing could be started.
bool open_link(std::string_view link);

}  // namespace qm::os
