#pragma once
// Reading, writing, copying, renaming and removing one file (files_posix.cpp,
// files_windows.cpp). Everything returns a message on failure; messages carry {reason} as
// made by error_reason() (os/errors.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qm::os {

// The reason given for anything that is not a regular file: a folder, a FIFO, a device.
inline constexpr const char* not_regular_reason = "not a regular file";

// The reason given for a link where links are not followed (inside a backup).
inline constexpr const char* link_reason = "a link, which is not followed here";

// Told as a read goes on: the bytes read so far and the file's size when it was opened.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t size)>;
// A large file is read this much at a time, so its progress shows.
inline constexpr std::size_t read_step = std::size_t{1} << 20;

inline constexpr std::size_t no_limit = static_cast<std::size_t>(-1) - 1;
// Reads a whole regular file (links followed), or at most `limit` + 1 bytes of it: a result
// longer than `limit` says the file is larger, without reading the rest. Nothing waits: a
// FIFO or a device is refused with not_regular_reason. Other failures give the bare {reason}.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit = no_limit,
                              const ReadProgress& progress = {});

// What a file that replaces another takes over from it.
struct FileKeep {
    bool present = false;     // false: a new file gets the system's defaults
    std::uint32_t mode = 0;   // POSIX permission bits
    std::int64_t owner = -1;  // POSIX owner and group
    std::int64_t group = -1;
    std::uint32_t attributes = 0;  // Windows attributes (hidden, system, archive, ...)
};

// Where a write to `path` lands: the path itself or, when it is a symbolic link, the file
// the link points to, so that the link stays. Never fails: a path that cannot be inspected
// counts as a new file.
struct WriteTarget {
    std::filesystem::path path;
    bool exists = false;
    // It exists and may not be written: no one has the right to (POSIX: no write permission
    // bit; Windows: the read-only attribute), whoever runs the program, root included; or
    // this user has not.
    bool read_only = false;
    std::uint64_t links = 1;  // the names the file has (hard links), itself included
    FileKeep keep;
};
WriteTarget write_target(const std::filesystem::path& path);

// Puts a new file with exactly these bytes at the path, replacing a file that is there
// (on POSIX a stale entry is unlinked first, so nothing is written through a link). The new
// file takes what `keep` holds. With `flush_to_disk` the bytes reach stable storage before
// the file is closed. Failure: the bare {reason}; what was written so far may remain.
Status write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk,
                  const FileKeep& keep = {});

// A file's bytes given piece by piece: calls `put` with each piece, in order.
using PieceSource = std::function<void(const std::function<void(std::string_view)>& put)>;
// Told each chunk of a file read in chunks, in order; a view valid during the call only.
using ChunkVisit = std::function<void(std::string_view chunk)>;

// write_file with the bytes given piece by piece, each written as it comes.
Status write_pieces(const std::filesystem::path& path, const PieceSource& pieces,
                    bool flush_to_disk, const FileKeep& keep = {});
// Reads a regular file as read_file does, `chunk` bytes at a time, telling `visit` each.
Status read_chunks(const std::filesystem::path& path, std::size_t chunk, const ChunkVisit& visit);

// Told as a copy goes on: the bytes copied so far and the source's size when it was opened,
// after each copy_step bytes while fewer than that size are copied; then, once the copy is
// whole (and on disk when asked), a last time with both the bytes copied. Never with both
// equal before that, so a failed copy never looks complete.
using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t size)>;
inline constexpr std::size_t copy_step = std::size_t{1} << 20;

enum class CopyMode { new_file, replace };
// What a copy found at its source: a regular file it copied, or why it copied nothing.
enum class CopySource { copied, not_regular, link, missing };
// Copies the bytes of the regular file `from` to `to`; the copy takes what `keep` holds, or
// else the permission bits of `from`. new_file fails when something exists at `to`. False,
// with nothing made, when `from` holds no data to copy: it is not a regular file (a folder,
// a FIFO, a device) or a link that leads nowhere.
Result<bool> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       CopyMode mode, bool flush_to_disk, const FileKeep& keep = {},
                       const CopyProgress& progress = {});

// Renames `from` to `to` in one step, replacing a file at `to`.
Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to` in one step unless something exists at `to`: false then, and
// nothing changed.
Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

Status remove_file(const std::filesystem::path& path);

}  // namespace qm::os
