#pragma once
// Backups: timestamped folders of .ini copies inside the per-user backup folder,
// each with a source.txt naming the folder the copies came from.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "os/held_folder.h"

namespace qm {

// "{yyyy}{mm}{dd}_{HH}{MM}{SS}" of the local time.
std::string backup_timestamp(std::time_t when);

// How far a backup, a restore or a comparison is through its files: the file it is at,
// counted from 1, of the number it is going to go through; and for copies the bytes copied so
// far of all the bytes it is going to copy (the sizes found when it began; 0 when not counted).
struct FileStep {
    std::size_t file = 0;
    std::size_t files = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes = 0;
};
// Told before each file, and while a file is copied as its bytes pass (each os::copy_step).
// For showing progress; it cannot stop the work.
using FileProgress = std::function<void(const FileStep& step)>;

// Returns the new backup's path. Labels: "before-write", "before-restore", "manual". Refused
// before anything is made when the copies would not fit on the backup folder's disk; a backup
// that fails part-way (or stops for a stop request, os/stop.h) removes what it made. A copy
// never replaces another: where the backup folder's file system does not tell letter case
// apart, a source folder holding Save1.ini and SAVE1.INI (a Linux folder seen through Wine or
// Proton) fails with a message naming both, before the caller replaces anything.
Result<std::filesystem::path> create_backup(const std::filesystem::path& source_folder,
                                            const std::filesystem::path& backup_folder,
                                            const std::string& label,
                                            const FileProgress& progress = {});
// The same from a folder the caller holds, into a backup folder it holds: a write or a restore
// backs up exactly the folder it then writes.
Result<std::filesystem::path> create_backup_in(const os::HeldFolder& source,
                                               const os::HeldFolder& backups,
                                               const std::string& label,
                                               const FileProgress& progress = {});
// The backup folder, made with any missing parents, and held.
Result<os::HeldFolder> hold_backup_folder(const std::filesystem::path& backup_folder);
// Every backup, newest first: by name, which begins with the timestamp, and among names of
// one timestamp and label by the number after the label ("_2", "_10") as a number.
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& backup_folder);
// The entries of a backup that count as saves (core/save_names.h), whatever they are: a
// restore brings back each of them or says why not.
std::size_t count_backup_saves(const std::filesystem::path& backup);

// Each file of a backup is made under this name and renamed into place once it is whole and
// on disk, so a backup cut off at any moment holds no part-copied save. The name does not
// count as a save: counting and restoring pass it over, and so does the next backup.
inline constexpr const char* backup_part_name = "copying.tmp";

}  // namespace qm
