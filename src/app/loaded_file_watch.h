#pragma once
// Notices that the loaded save changed on disk after it was read: the game, a cloud sync or a
// second editor wrote it. Its size, modification time and identity (a file renamed into its
// place has another) are kept when it is read and compared with the disk's no more than twice
// a second: one metadata and one identity call on the window's thread, as cheap as the backup
// manager's look at its folder. Nothing is loaded again until the player asks ("Load again").
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "os/identity.h"

namespace qm {

struct AppState;

// What a file is on disk at one moment.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    os::FileIdentity identity;
    bool operator==(const FileStamp&) const = default;
};
// Nothing when the file cannot be inspected (gone, no permission).
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// The least time between two looks at the loaded save.
inline constexpr std::int64_t loaded_file_look_interval_ns = 500'000'000;

struct LoadedFileWatch {
    std::optional<FileStamp> at_load;  // the file as it was read; none: it could not be inspected
    std::int64_t looked_at = 0;        // when the disk was last looked at (wall clock, ns)
    enum class Seen { same, changed, gone };
    Seen seen = Seen::same;  // what the last look found; stays until the save is read again
};

// A save was read: the watch starts from what the file was then.
LoadedFileWatch watch_from(std::optional<FileStamp> at_load);
// Looks at the loaded save when a look is due; not while work runs, which may be this
// program's own write of it (its result reads the save again and starts a new watch).
void look_at_loaded_file(AppState& state, std::int64_t now);
// "{name} changed on disk since it was loaded." (or that it is gone); empty while the save on
// disk is the one loaded, and when nothing is loaded.
std::string loaded_file_notice(const AppState& state);

}  // namespace qm
