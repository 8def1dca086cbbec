#include "core/backups.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>

#include "core/copy_tally.h"
#include "core/free_space.h"
#include "core/paths.h"
#include "core/save_names.h"
#include "core/text.h"
#include "core/write_lock.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/held_folder.h"
#include "os/identity.h"
#include "os/local_time.h"
#include "os/stop.h"

namespace qm {
namespace {

using Native = std::filesystem::path::string_type;

void append_padded(std::string& out, long long value, int width) {
    char digits[24];
    const bool negative = value < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
    (void)ec;  // 24 characters always hold a 64-bit number
    const int length = static_cast<int>(end - digits);
    if (negative) out += '-';
    for (int i = length; i < width; ++i) out += '0';
    out.append(digits, end);
}

// A backup being made: what it holds so far, removed again unless it is completed, so that
// a backup that fails (a full disk, a stop request) leaves no half-made folder behind.
class BackupInMaking {
  public:
    BackupInMaking(const os::HeldFolder& backups, std::filesystem::path name, os::HeldFolder folder)
        : backups_(&backups), name_(std::move(name)), folder_(std::move(folder)) {
        // Held while the backup is made, so that another window's start-up never takes its
        // part file for a leftover (core/leftovers.h): one lock for the part files of the
        // whole backup folder. Taken by another window's backup, or without a lock folder, the
        // backup goes on without it.
        Result<os::FileLock> lock =
            lock_for_writing(backups, backup_part_name, backups.path() / backup_part_name,
                             std::chrono::milliseconds(0));
        if (lock) part_lock_ = std::move(*lock);
    }
    BackupInMaking(BackupInMaking&& other) noexcept
        : backups_(other.backups_),
          name_(std::move(other.name_)),
          folder_(std::move(other.folder_)),
          part_lock_(std::move(other.part_lock_)),
          made_(std::move(other.made_)),
          complete_(std::exchange(other.complete_, true)) {}
    BackupInMaking(const BackupInMaking&) = delete;
    BackupInMaking& operator=(const BackupInMaking&) = delete;
    BackupInMaking& operator=(BackupInMaking&&) = delete;
    ~BackupInMaking() {
        if (complete_) return;
        (void)os::remove_in(folder_, backup_part_name);
        for (const std::filesystem::path& name : made_) (void)os::remove_in(folder_, name);
        folder_ = os::HeldFolder();  // let go first: Windows removes no folder that is held
        (void)os::remove_subfolder(*backups_, name_);
    }
    std::filesystem::path path() const { return backups_->path() / name_; }

    // Copies one save in, whole and on disk under the part name before it takes its own:
    // a backup cut off at any moment holds no part-copied save. An entry that holds no data
    // (a FIFO, a device, a link that leads nowhere) is passed over. False when the backup
    // already holds a copy under that name as its file system compares names: a copy never
    // replaces another.
    Result<bool> copy_in(const os::HeldFolder& source, const std::filesystem::path& name,
                         const os::CopyProgress& progress) {
        Result<os::CopySource> copied =
            os::copy_file_in(source, name, true, folder_, backup_part_name, os::CopyMode::replace,
                             true, {}, progress);
        if (!copied) return fail(copied.error());
        if (*copied != os::CopySource::copied) return true;
        return take_part(name);
    }
    // The copy already made whose name the file system takes for `name` (Save1.ini for
    // SAVE1.INI where letter case does not count); `name` itself when none is known.
    std::filesystem::path taken_by(const std::filesystem::path& name) const {
        for (const std::filesystem::path& made : made_) {
            if (os::name_key(made) == os::name_key(name) ||
                ascii_lower(path_text(made)) == ascii_lower(path_text(name))) {
                return made;
            }
        }
        return name;
    }
    // source.txt, written whole under the part name first: a cut-off one could name another
    // folder, and a restore would go there.
    Status record_source(const std::filesystem::path& source) {
        if (Status written = os::write_file_in(folder_, backup_part_name, path_text(source), true);
            !written) {
            return written;
        }
        // No save is named source.txt: the name is free.
        if (Status renamed = os::rename_in(folder_, backup_part_name, "source.txt"); !renamed) {
            return renamed;
        }
        made_.push_back("source.txt");
        return success();
    }
    void completed() {
        complete_ = true;
        (void)os::flush_held(folder_);
        (void)os::flush_held(*backups_);
    }

  private:
    // The part file takes its name, unless a copy already has it: where the backup folder's
    // file system does not tell letter case apart, SAVE1.INI would replace Save1.ini.
    Result<bool> take_part(const std::filesystem::path& name) {
        Result<bool> renamed = os::rename_in_no_replace(folder_, backup_part_name, name);
        if (!renamed || !*renamed) return renamed;
        made_.push_back(name);
        return true;
    }

    const os::HeldFolder* backups_;
    std::filesystem::path name_;
    os::HeldFolder folder_;
    std::optional<os::FileLock> part_lock_;
    std::vector<std::filesystem::path> made_;
    bool complete_ = false;
};

// Two saves of the source folder whose names the backup folder takes for one.
std::string case_clash_message(const std::filesystem::path& source,
                               const std::filesystem::path& backups,
                               const std::filesystem::path& first,
                               const std::filesystem::path& second) {
    const std::string names = first == second ? path_text(second) + " and another save"
                                              : path_text(first) + " and " + path_text(second);
    return "Cannot back up " + path_text(source) + ": " + names +
           " differ only in letter case, and the backup folder " + path_text(backups) +
           " cannot hold both. Rename one of them, then try again.";
}

// A new backup folder named after the time and the label, made exclusively, so two backups
// started together never share one.
Result<BackupInMaking> make_backup_folder(const os::HeldFolder& backups, const std::string& label) {
    const std::string base = backup_timestamp(std::time(nullptr)) + "_" + label;
    for (std::uint64_t counter = 1;; ++counter) {
        const std::filesystem::path name =
            path_from_text(counter == 1 ? base : base + "_" + std::to_string(counter));
        if (Result<os::EntryStatus> there = os::entry_status(backups, name);
            there && there->type != os::EntryType::missing) {
            continue;
        }
        Result<std::optional<os::HeldFolder>> made = os::make_subfolder(backups, name);
        if (!made) return fail("Cannot create backup folder: " + made.error());
        if (*made) return BackupInMaking(backups, name, std::move(**made));
    }
}

// A backup's name for ordering: the name without the "_{n}" a backup made in the same second
// with the same label gets, and that n (1 without one). The number follows the label, which
// ends in a letter, never a digit of the timestamp.
struct NameOrder {
    Native base;
    std::uint64_t number = 1;
};

NameOrder name_order(const Native& name) {
    const auto digit = [](Native::value_type c) { return c >= '0' && c <= '9'; };
    std::size_t start = name.size();
    while (start > 0 && digit(name[start - 1])) --start;
    if (start == name.size() || start < 2 || name[start - 1] != '_' || digit(name[start - 2])) {
        return {name, 1};
    }
    std::uint64_t number = 0;
    for (std::size_t i = start; i < name.size(); ++i) {
        const auto value = static_cast<std::uint64_t>(name[i] - '0');
        number = number > (UINT64_MAX - value) / 10 ? UINT64_MAX : number * 10 + value;
    }
    return {name.substr(0, start - 1), number};
}

// Newest first: the larger base, then the larger number, then (for spellings such as "_02")
// the larger name.
bool newer_first(const Native& a, const Native& b) {
    const NameOrder left = name_order(a);
    const NameOrder right = name_order(b);
    if (left.base != right.base) return left.base > right.base;
    if (left.number != right.number) return left.number > right.number;
    return a > b;
}

}  // namespace

std::string backup_timestamp(std::time_t when) {
    const std::optional<std::tm> local = os::local_time(when);
    std::string out;
    if (!local) {
        // Not representable as a date: the raw second count still orders and separates.
        append_padded(out, static_cast<long long>(when), 1);
        return out;
    }
    append_padded(out, static_cast<long long>(local->tm_year) + 1900, 4);
    append_padded(out, local->tm_mon + 1, 2);
    append_padded(out, local->tm_mday, 2);
    out += '_';
    append_padded(out, local->tm_hour, 2);
    append_padded(out, local->tm_min, 2);
    append_padded(out, local->tm_sec, 2);
    return out;
}

Result<std::filesystem::path> create_backup_in(const os::HeldFolder& source,
                                               const os::HeldFolder& backups,
                                               const std::string& label,
                                               const FileProgress& progress) {
    return memory_guarded([&]() -> Result<std::filesystem::path> {
        const std::uint64_t bytes = saves_size(source);
        if (Status room = check_free_space({{&backups, bytes}}); !room) return fail(room.error());
        Result<BackupInMaking> backup = make_backup_folder(backups, label);
        if (!backup) return fail(backup.error());
        Result<std::vector<os::DirectoryEntry>> entries = os::list_held(source);
        if (!entries) {
            return fail("Cannot read " + path_text(source.path()) + ": " + entries.error());
        }
        const auto is_save = [](const os::DirectoryEntry& entry) {
            return counts_as_save(entry.name);
        };
        const auto files =
            static_cast<std::size_t>(std::count_if(entries->begin(), entries->end(), is_save));
        CopyTally tally(progress, files, bytes);
        for (const os::DirectoryEntry& entry : *entries) {
            if (!is_save(entry)) continue;
            const os::CopyProgress copying = tally.next_file();
            if (os::stop_requested()) return fail(os::stopped_message);
            // Only regular files are copied: a subfolder, a FIFO or a device never, whatever
            // its name.
            Result<bool> copied = backup->copy_in(source, entry.name, copying);
            if (!copied) {
                return fail("Backing up " + path_text(source.path() / entry.name) +
                            " failed: " + copied.error());
            }
            if (!*copied) {
                return fail(case_clash_message(source.path(), backups.path(),
                                               backup->taken_by(entry.name), entry.name));
            }
        }
        if (Status written = backup->record_source(source.path()); !written) {
            return fail(written.error());
        }
        backup->completed();
        return backup->path();
    });
}

Result<os::HeldFolder> hold_backup_folder(const std::filesystem::path& backup_folder) {
    if (Status made = os::create_directories(backup_folder); !made) {
        return fail("Cannot create backup folder: " + made.error());
    }
    Result<os::HeldFolder> held = os::hold_folder(backup_folder);
    if (!held) return fail("Cannot create backup folder: " + held.error());
    return held;
}

Result<std::filesystem::path> create_backup(const std::filesystem::path& source_folder,
                                            const std::filesystem::path& backup_folder,
                                            const std::string& label,
                                            const FileProgress& progress) {
    Result<os::HeldFolder> source = os::hold_folder(source_folder);
    if (!source) return fail("Cannot read " + path_text(source_folder) + ": " + source.error());
    Result<os::HeldFolder> backups = hold_backup_folder(backup_folder);
    if (!backups) return fail(backups.error());
    return create_backup_in(*source, *backups, label, progress);
}

std::vector<std::filesystem::path> list_backups(const std::filesystem::path& backup_folder) {
    Result<std::vector<os::DirectoryEntry>> entries = os::list_directory_entries(backup_folder);
    if (!entries) return {};
    // The listing tells folders from files; only links and entries of file systems that do
    // not say are looked up (following links).
    std::vector<Native> names;
    for (os::DirectoryEntry& entry : *entries) {
        bool folder = entry.kind == os::EntryKind::directory;
        if (entry.kind == os::EntryKind::unknown) {
            const Result<os::FileInfo> info = os::metadata(backup_folder / entry.name);
            folder = info && info->is_directory;
        }
        if (folder) names.push_back(entry.name.native());
    }
    std::sort(names.begin(), names.end(), newer_first);
    std::vector<std::filesystem::path> backups;
    backups.reserve(names.size());
    for (const Native& name : names) backups.push_back(backup_folder / name);
    return backups;
}

std::size_t count_backup_saves(const std::filesystem::path& backup) {
    Result<std::vector<std::filesystem::path>> entries = os::list_directory(backup);
    if (!entries) return 0;
    return static_cast<std::size_t>(
        std::count_if(entries->begin(), entries->end(), counts_as_save));
}

}  // namespace qm
