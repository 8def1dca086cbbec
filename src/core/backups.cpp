#include "core/backups.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>

#include "core/paths.h"
#include "core/safe_write.h"
#include "core/text.h"
#include "core/write_lock.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/identity.h"
#include "os/local_time.h"
#include "os/locks.h"

namespace qm {
namespace {

using Native = std::filesystem::path::string_type;

// The text after the last dot of the name, when that dot is not the first character.
std::optional<Native> extension_of(const std::filesystem::path& name) {
    const Native& text = name.native();
    const std::size_t dot = text.rfind(static_cast<Native::value_type>('.'));
    if (dot == Native::npos || dot == 0) return std::nullopt;
    return text.substr(dot + 1);
}

bool equals_ascii(const Native& text, std::string_view ascii, bool ignore_case) {
    if (text.size() != ascii.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = text[i];
        if (ignore_case && c >= 'A' && c <= 'Z') c = static_cast<Native::value_type>(c - 'A' + 'a');
        if (c != static_cast<Native::value_type>(ascii[i])) return false;
    }
    return true;
}

// What a backup takes: ".ini" in any letter case.
bool is_ini_any_case(const std::filesystem::path& name) {
    const std::optional<Native> ext = extension_of(name);
    return ext && equals_ascii(*ext, "ini", true);
}

// What counting and restoring take: ".ini" in lower case only.
bool is_lower_ini(const std::filesystem::path& name) {
    const std::optional<Native> ext = extension_of(name);
    return ext && equals_ascii(*ext, "ini", false);
}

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

// Each file of a backup is made under this name and renamed into place once it is whole and
// on disk, so a backup cut off at any moment holds no part-copied save. The name does not
// end in ".ini": counting and restoring pass it over, and so does the next backup.
constexpr const char* part_name = "copying.tmp";

// Copies one save into a new backup: false when the entry holds no data (a FIFO, a device,
// a link that leads nowhere) and is skipped.
Result<bool> back_up_one(const std::filesystem::path& from, const std::filesystem::path& backup,
                         const std::filesystem::path& name) {
    const std::filesystem::path part = backup / part_name;
    Result<bool> copied = os::copy_file(from, part, os::CopyMode::replace, true);
    if (copied && *copied) {
        // The backup folder is new and ours alone: the name is free.
        if (Status renamed = os::rename_replace(part, backup / name); !renamed) {
            copied = fail(renamed.error());
        }
    }
    // A copy cut off or not flushed must not pass for a true copy of the save.
    if (!copied) (void)os::remove_file(part);
    return copied;
}

// source.txt, written whole under the part name first: a cut-off one could name another
// folder, and a restore would go there.
Status record_source(const std::filesystem::path& backup, const std::filesystem::path& source) {
    const std::filesystem::path part = backup / part_name;
    Status written = os::write_file(part, path_text(source), true);
    if (written) written = os::rename_replace(part, backup / "source.txt");
    if (!written) (void)os::remove_file(part);
    return written;
}

// A copy in the target folder, complete on disk before it replaces the file of that name:
// a failed restore never leaves a half-copied save behind. Like a write, it keeps a link
// and the permissions and owner of the save it replaces, refuses a read-only save, and
// holds the save's write lock.
Status restore_one(const std::filesystem::path& from, const std::filesystem::path& to) {
    const os::WriteTarget where = os::write_target(to);
    if (where.read_only) return fail(path_text(to) + " is read-only");
    Result<os::FileLock> lock = lock_for_writing(where.path, to);
    if (!lock) return fail(lock.error());
    const std::filesystem::path temp = temp_path_for(where.path);
    Result<bool> copied =
        os::copy_file(from, temp, os::CopyMode::replace, true, where.keep);
    if (!copied) {
        (void)os::remove_file(temp);
        return fail(copied.error());
    }
    if (!*copied) return success();  // an entry that is no file (not one of ours)
    if (Status renamed = os::rename_replace(temp, where.path); !renamed) {
        (void)os::remove_file(temp);
        return renamed;
    }
    return success();
}

// The steps of create_backup and restore_backup, which guard them against running out of
// memory.
Result<std::filesystem::path> backup_steps(const std::filesystem::path& source_folder,
                                           const std::filesystem::path& backup_folder,
                                           const std::string& label, const FileProgress& progress);
Result<RestoreResult> restore_steps(const std::filesystem::path& backup,
                                    const std::filesystem::path& backup_folder,
                                    const std::filesystem::path& fallback_folder,
                                    const FileProgress& backing_up, const FileProgress& restoring);

// Counts the names a copy loop takes, then tells `progress` before each: file k of n.
class FileCounter {
  public:
    FileCounter(const FileProgress& progress, const std::vector<std::filesystem::path>& names,
                bool (*taken)(const std::filesystem::path&))
        : progress_(progress),
          files_(progress
                     ? static_cast<std::size_t>(std::count_if(names.begin(), names.end(), taken))
                     : 0) {}
    void next() {
        if (progress_) progress_(++done_, files_);
    }

  private:
    const FileProgress& progress_;
    std::size_t files_;
    std::size_t done_ = 0;
};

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

Result<std::filesystem::path> create_backup(const std::filesystem::path& source_folder,
                                            const std::filesystem::path& backup_folder,
                                            const std::string& label,
                                            const FileProgress& progress) {
    return memory_guarded(
        [&] { return backup_steps(source_folder, backup_folder, label, progress); });
}

namespace {

Result<std::filesystem::path> backup_steps(const std::filesystem::path& source_folder,
                                           const std::filesystem::path& backup_folder,
                                           const std::string& label, const FileProgress& progress) {
    const std::string base = backup_timestamp(std::time(nullptr)) + "_" + label;
    if (Status made = os::create_directories(backup_folder); !made) {
        return fail("Cannot create backup folder: " + made.error());
    }
    // The backup is created exclusively, so two backups started together never share one.
    std::filesystem::path backup;
    for (std::uint64_t counter = 1;; ++counter) {
        const std::string name = counter == 1 ? base : base + "_" + std::to_string(counter);
        backup = backup_folder / path_from_text(name);
        if (os::exists(backup)) continue;
        Result<bool> created = os::create_directory(backup);
        if (!created) return fail("Cannot create backup folder: " + created.error());
        if (*created) break;
    }

    Result<std::vector<std::filesystem::path>> entries = os::list_directory(source_folder);
    if (!entries) return fail("Cannot read " + path_text(source_folder) + ": " + entries.error());
    FileCounter files(progress, *entries, is_ini_any_case);
    for (const std::filesystem::path& name : *entries) {
        if (!is_ini_any_case(name)) continue;
        files.next();
        // Only regular files are copied: a subfolder, a FIFO or a device never, whatever
        // its name.
        const std::filesystem::path from = source_folder / name;
        if (Result<bool> copied = back_up_one(from, backup, name); !copied) {
            return fail("Backing up " + path_text(from) + " failed: " + copied.error());
        }
    }
    if (Status written = record_source(backup, source_folder); !written) {
        return fail(written.error());
    }
    (void)os::flush_directory(backup);
    (void)os::flush_directory(backup_folder);
    return backup;
}

}  // namespace

std::vector<std::filesystem::path> list_backups(const std::filesystem::path& backup_folder) {
    Result<std::vector<os::DirectoryEntry>> entries =
        os::list_directory_entries(backup_folder);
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
    // Siblings sort as their names do, unit by unit: newest first, as the names begin with
    // the timestamp.
    std::sort(names.begin(), names.end(), std::greater<>());
    std::vector<std::filesystem::path> backups;
    backups.reserve(names.size());
    for (const Native& name : names) backups.push_back(backup_folder / name);
    return backups;
}

std::size_t count_backup_saves(const std::filesystem::path& backup) {
    Result<std::vector<std::filesystem::path>> entries = os::list_directory(backup);
    if (!entries) return 0;
    return static_cast<std::size_t>(std::count_if(entries->begin(), entries->end(), is_lower_ini));
}

std::filesystem::path restore_target(const std::filesystem::path& backup,
                                     const std::filesystem::path& fallback_folder) {
    if (Result<std::string> recorded = os::read_file(backup / "source.txt");
        recorded && is_valid_utf8(*recorded)) {
        return path_from_text(trim_white_space(*recorded));
    }
    return fallback_folder;
}

Result<RestoreResult> restore_backup(const std::filesystem::path& backup,
                                     const std::filesystem::path& backup_folder,
                                     const std::filesystem::path& fallback_folder,
                                     const FileProgress& backing_up,
                                     const FileProgress& restoring) {
    return memory_guarded([&]() -> Result<RestoreResult> {
        return restore_steps(backup, backup_folder, fallback_folder, backing_up, restoring);
    });
}

namespace {

Result<RestoreResult> restore_steps(const std::filesystem::path& backup,
                                    const std::filesystem::path& backup_folder,
                                    const std::filesystem::path& fallback_folder,
                                    const FileProgress& backing_up, const FileProgress& restoring) {
    const std::filesystem::path target = restore_target(backup, fallback_folder);
    Result<std::filesystem::path> before =
        create_backup(target, backup_folder, "before-restore", backing_up);
    if (!before) return fail(before.error());

    Result<std::vector<std::filesystem::path>> entries = os::list_directory(backup);
    if (!entries) return fail(entries.error());
    FileCounter files(restoring, *entries, is_lower_ini);
    for (const std::filesystem::path& name : *entries) {
        if (!is_lower_ini(name)) continue;
        files.next();
        const std::filesystem::path from = backup / name;
        if (Status restored = restore_one(from, target / name); !restored) {
            return fail("Restoring " + path_text(from) + " failed: " + restored.error());
        }
    }
    (void)os::flush_directory(target);
    return RestoreResult{target, *before};
}

}  // namespace

}  // namespace qm
