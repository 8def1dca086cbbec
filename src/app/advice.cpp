/*
 * Turns an error message into the same message plus, when the system's error code in it has a
 * known kind, one line of advice naming the folder or path involved. os_error_code pulls the code
 * out of the message's last "(os error N)", kind_of classes it through os::error_kind, and the
 * with_ functions pick the advice for that kind and append it through with_line. A message without
 * a readable code, or of a kind no advice fits, comes back unchanged.
 */
#include "app/advice.h"

#include <charconv>

#include "app/load.h"
#include "core/paths.h"
#include "os/errors.h"
#include "os/identity.h"

namespace qm {
namespace {

// The advice goes after a single newline, so it shows as its own line under the message.
std::string with_line(std::string message, std::string_view line) {
    message += '\n';
    message += line;
    return message;
}

// A message with no readable code has no kind; the callers below then add no advice for it.
std::optional<os::ErrorKind> kind_of(std::string_view message) {
    const std::optional<int> code = os_error_code(message);
    if (!code) return std::nullopt;
    return os::error_kind(*code);
}

// The folder a path names for the advice: "." for an empty one, as the system reads it.
std::string folder_text(const std::filesystem::path& folder) {
    return folder.empty() ? std::string(".") : path_text(folder);
}

// The core's message when the backup's own folder could not be made inside the backup folder.
constexpr std::string_view backup_folder_not_made = "Cannot create backup folder";

}  // namespace

std::string write_permission_advice(const std::filesystem::path& folder) {
    return "You may not write in " + folder_text(folder) +
           ". Choose a folder you own, or fix its permissions.";
}

std::string read_permission_advice(const std::filesystem::path& path) {
    return "You may not read " + path_text(path) + ". Fix its permissions, then try again.";
}

std::string disk_full_advice(const std::filesystem::path& folder) {
    return "The disk that holds " + folder_text(folder) +
           " is full. Free some space on it, then try again.";
}

std::string read_only_advice(const std::filesystem::path& folder) {
    return folder_text(folder) +
           " is on a read-only drive. Choose a folder on another drive, then try again.";
}

// Searches from the end, so in "copy failed (os error 2): retry (os error 13)" the code is 13. The
// digits must be followed at once by ')': "(os error 13" at the very end, or "(os error x)", gives
// nothing.
std::optional<int> os_error_code(std::string_view message) {
    constexpr std::string_view marker = "(os error ";
    const std::size_t at = message.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const char* first = message.data() + at + marker.size();
    const char* last = message.data() + message.size();
    int code = 0;
    const auto [end, error] = std::from_chars(first, last, code);
    if (error != std::errc() || end == last || *end != ')') return std::nullopt;
    return code;
}

std::string with_write_advice(std::string message, const std::filesystem::path& folder) {
    // Only the four kinds with a remedy add a line; other, and a message with no code, return the
    // message as it came.
    switch (kind_of(message).value_or(os::ErrorKind::other)) {
        case os::ErrorKind::permission:
            return with_line(std::move(message), write_permission_advice(folder));
        case os::ErrorKind::held:
            return with_line(std::move(message), held_file_advice);
        case os::ErrorKind::disk_full:
            return with_line(std::move(message), disk_full_advice(folder));
        case os::ErrorKind::read_only:
            return with_line(std::move(message), read_only_advice(folder));
        case os::ErrorKind::other:
            break;
    }
    return message;
}

std::string with_read_advice(std::string message, const std::filesystem::path& path) {
    // A read gets no advice for a full disk or a read-only drive; those kinds return the message
    // unchanged.
    switch (kind_of(message).value_or(os::ErrorKind::other)) {
        case os::ErrorKind::permission:
            return with_line(std::move(message), read_permission_advice(path));
        case os::ErrorKind::held:
            return with_line(std::move(message), held_file_advice);
        default:
            return message;
    }
}

std::string with_backup_advice(std::string message, const std::filesystem::path& save_folder,
                               const std::filesystem::path& backup_folder) {
    // A permission refused anywhere but in making the backup's own folder was a save the
    // backup could not read: the folder made is the program's own, inside the backup folder.
    if (kind_of(message) == os::ErrorKind::permission &&
        !message.starts_with(backup_folder_not_made)) {
        return with_read_advice(std::move(message), save_folder);
    }
    return with_write_advice(std::move(message), backup_folder);
}

std::string with_missing_folder_advice(const std::filesystem::path& folder, std::string message) {
    // Advice is added whenever the path is not a directory the system can describe: a missing
    // path, a file of that name, or metadata that fails for any reason.
    const Result<os::FileInfo> info = os::metadata(folder);
    if (info && info->is_directory) return message;
    return with_line(std::move(message), missing_folder_advice);
}

std::string with_missing_folder_advice(const AppState& state, std::string message) {
    return with_missing_folder_advice(save_folder(state.folder_text), std::move(message));
}

}  // namespace qm
