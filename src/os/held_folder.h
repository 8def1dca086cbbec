#pragma once
// A folder opened once, so that every step of a write, a backup or a restore acts on the
// folder that was opened, whatever its path comes to name meanwhile (a save folder swapped
// for a link to another player's, say). POSIX (held_folder_posix.cpp): a directory
// descriptor, and openat, renameat, unlinkat and fsync on it. Windows
// (held_folder_windows.cpp): a directory handle that keeps the folder from being moved or
// deleted while it is held, the steps by the path it was found at when opened, and the
// folder's identity checked again before every rename. Names are single components of the
// folder. Failures carry {reason} as made by error_reason() (os/errors.h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/identity.h"

namespace qm::os {

class HeldFolder {
  public:
    HeldFolder() = default;
    HeldFolder(std::intptr_t handle, std::filesystem::path path, std::filesystem::path resolved,
               FileIdentity identity)
        : handle_(handle),
          path_(std::move(path)),
          resolved_(std::move(resolved)),
          identity_(identity) {}
    HeldFolder(HeldFolder&& other) noexcept { *this = std::move(other); }
    HeldFolder& operator=(HeldFolder&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, -1);
            path_ = std::move(other.path_);
            resolved_ = std::move(other.resolved_);
            identity_ = other.identity_;
        }
        return *this;
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder() { close(); }

    // The path it was opened by: messages name it, and the identity check looks at it.
    const std::filesystem::path& path() const { return path_; }
    // Where it was found when it was opened, links resolved (Windows goes by this path).
    const std::filesystem::path& resolved() const { return resolved_; }
    const FileIdentity& identity() const { return identity_; }
    std::intptr_t handle() const { return handle_; }

  private:
    void close() noexcept;
    std::intptr_t handle_ = -1;
    std::filesystem::path path_;
    std::filesystem::path resolved_;
    FileIdentity identity_;
};

// Opens the folder at `path` (links followed, once). The bare {reason} on failure.
Result<HeldFolder> hold_folder(const std::filesystem::path& path);

// "{folder} changed while writing; nothing was written."
std::string folder_changed_message(const std::filesystem::path& folder);
// Success while the held folder's path still names it; folder_changed_message otherwise,
// also when the path can no longer be looked at.
Status folder_unchanged(const HeldFolder& folder);

// A folder made inside the held one and held: nothing when the name is taken.
Result<std::optional<HeldFolder>> make_subfolder(const HeldFolder& parent,
                                                 const std::filesystem::path& name);
// A folder inside the held one, held (links followed).
Result<HeldFolder> hold_subfolder(const HeldFolder& parent, const std::filesystem::path& name);
// Removes an empty folder inside the held one.
Status remove_subfolder(const HeldFolder& parent, const std::filesystem::path& name);

// What an entry of the held folder is (links followed only when asked); `missing` when
// nothing is there.
enum class EntryType { missing, file, link, directory, other };
struct EntryStatus {
    EntryType type = EntryType::missing;
    std::uint64_t size = 0;
    std::int64_t last_write_ns = 0;  // nanoseconds since 1970-01-01 UTC
};
Result<EntryStatus> entry_status(const HeldFolder& folder, const std::filesystem::path& name,
                                 bool follow_links = false);

// The identity of the entry `name` of the held folder (links followed): which file it is,
// whatever the spelling of its name.
Result<FileIdentity> entry_identity(const HeldFolder& folder, const std::filesystem::path& name);

// Success when the file `name` of the held folder (or nothing) is there to be replaced now; the
// bare {reason} when another program holds it open so that it cannot be (Windows: without
// delete sharing, waited for a moment as a rename would be) or it may not be deleted. POSIX
// files cannot be held so.
Status replaceable(const HeldFolder& folder, const std::filesystem::path& name);

// The bytes this user may still write on the held folder's file system; a failure where the
// file system does not say.
Result<std::uint64_t> free_space(const HeldFolder& folder);

Result<std::vector<DirectoryEntry>> list_held(const HeldFolder& folder);

// Where a write to `name` in the held folder lands: the entry itself, or when it is a link,
// the file it leads to in the folder that holds that file, resolved and held once, so that
// the link stays. `elsewhere` holds that folder; without it the write stays in the folder.
struct HeldTarget {
    std::optional<HeldFolder> elsewhere;
    std::filesystem::path name;
    WriteTarget found;  // what is there (its `path` is `name`)
    const HeldFolder& folder(const HeldFolder& written) const {
        return elsewhere ? *elsewhere : written;
    }
};
HeldTarget held_target(const HeldFolder& folder, const std::filesystem::path& name);

// read_file (os/files.h) in the held folder; with `follow_links` false a link is refused
// with link_reason.
Result<std::string> read_file_in(const HeldFolder& folder, const std::filesystem::path& name,
                                 bool follow_links, std::size_t limit = no_limit);

// write_file (os/files.h) in the held folder.
Status write_file_in(const HeldFolder& folder, const std::filesystem::path& name,
                     std::string_view bytes, bool flush_to_disk, const FileKeep& keep = {});
// The same with the bytes given piece by piece, each written as it comes: no copy of the
// whole is made.
Status write_pieces_in(const HeldFolder& folder, const std::filesystem::path& name,
                       const PieceSource& pieces, bool flush_to_disk, const FileKeep& keep = {});
// Reads the regular file as read_file_in does, `chunk` bytes at a time, telling `visit`
// each: memory for one chunk, whatever the file's size. Failures as read_file_in's.
Status read_chunks_in(const HeldFolder& folder, const std::filesystem::path& name,
                      bool follow_links, std::size_t chunk, const ChunkVisit& visit);

// Copies the regular file `from_name` of one held folder to `to_name` of another, as
// copy_file (os/files.h) does, telling `progress` as its bytes pass; with `follow_links` false
// a link is not followed. Nothing is made unless the source is copied.
Result<CopySource> copy_file_in(const HeldFolder& from, const std::filesystem::path& from_name,
                                bool follow_links, const HeldFolder& to,
                                const std::filesystem::path& to_name, CopyMode mode,
                                bool flush_to_disk, const FileKeep& keep = {},
                                const CopyProgress& progress = {});

Status rename_in(const HeldFolder& folder, const std::filesystem::path& from,
                 const std::filesystem::path& to);
Result<bool> rename_in_no_replace(const HeldFolder& folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to);
Status remove_in(const HeldFolder& folder, const std::filesystem::path& name);
Status flush_held(const HeldFolder& folder);

}  // namespace qm::os
