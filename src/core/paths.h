#pragma once
// Paths and UTF-8 text, one conversion each way, and the two paths the program makes from
// what the user typed or chose: the save folder and the source file.
#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

// The path as UTF-8 text for messages (anything unconvertible becomes U+FFFD).
std::string path_text(const std::filesystem::path& path);
// UTF-8 text as a path (never through the narrow code page).
std::filesystem::path path_from_text(std::string_view utf8);

// A path as it enters the program (a command-line option, the Folder field, a picker's answer,
// a dropped file), made absolute against the current folder and normalised, so it names the
// same place however the program is started later, and in every backup's record. "." parts
// and repeated or trailing separators go; ".." goes with the part before it unless that part
// is a link, after which ".." leads elsewhere. Empty stays empty; a path that cannot be made
// absolute (no current folder) stays as given.
std::filesystem::path absolute_path(const std::filesystem::path& path);

// The Folder field's text without surrounding white space, as an absolute path.
std::filesystem::path save_folder(std::string_view folder_text);
// save_folder joined with the chosen save's file name; recomputed whenever it is needed.
std::filesystem::path source_path(std::string_view folder_text, std::string_view save_name);

}  // namespace qm
