#include "core/backups.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>

#include "core/paths.h"
#include "core/platform.h"
#include "core/save_names.h"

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

// Copies one save into a new backup: false when the entry holds no data (a FIFO, a device,
// a link that leads nowhere) and is skipped.
Result<bool> back_up_one(const std::filesystem::path& from, const std::filesystem::path& backup,
                         const std::filesystem::path& name) {
    const std::filesystem::path part = backup / backup_part_name;
    Result<bool> copied = platform::copy_file(from, part, platform::CopyMode::replace, true);
    if (copied && *copied) {
        // The backup folder is new and ours alone: the name is free.
        if (Status renamed = platform::rename_replace(part, backup / name); !renamed) {
            copied = fail(renamed.error());
        }
    }
    // A copy cut off or not flushed must not pass for a true copy of the save.
    if (!copied) (void)platform::remove_file(part);
    return copied;
}

// source.txt, written whole under the part name first: a cut-off one could name another
// folder, and a restore would go there.
Status record_source(const std::filesystem::path& backup, const std::filesystem::path& source) {
    const std::filesystem::path part = backup / backup_part_name;
    Status written = platform::write_file(part, path_text(source), true);
    if (written) written = platform::rename_replace(part, backup / "source.txt");
    if (!written) (void)platform::remove_file(part);
    return written;
}

// The steps of create_backup, which guard them against running out of memory.
Result<std::filesystem::path> backup_steps(const std::filesystem::path& source_folder,
                                           const std::filesystem::path& backup_folder,
                                           const std::string& label, const FileProgress& progress);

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
    const std::optional<std::tm> local = platform::local_time(when);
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
    if (Status made = platform::create_directories(backup_folder); !made) {
        return fail("Cannot create backup folder: " + made.error());
    }
    // The backup is created exclusively, so two backups started together never share one.
    std::filesystem::path backup;
    for (std::uint64_t counter = 1;; ++counter) {
        const std::string name = counter == 1 ? base : base + "_" + std::to_string(counter);
        backup = backup_folder / path_from_text(name);
        if (platform::exists(backup)) continue;
        Result<bool> created = platform::create_directory(backup);
        if (!created) return fail("Cannot create backup folder: " + created.error());
        if (*created) break;
    }

    Result<std::vector<std::filesystem::path>> entries = platform::list_directory(source_folder);
    if (!entries) return fail("Cannot read " + path_text(source_folder) + ": " + entries.error());
    const auto files =
        static_cast<std::size_t>(std::count_if(entries->begin(), entries->end(), counts_as_save));
    std::size_t file = 0;
    for (const std::filesystem::path& name : *entries) {
        if (!counts_as_save(name)) continue;
        if (progress) progress(++file, files);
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
    (void)platform::flush_directory(backup);
    (void)platform::flush_directory(backup_folder);
    return backup;
}

}  // namespace

std::vector<std::filesystem::path> list_backups(const std::filesystem::path& backup_folder) {
    Result<std::vector<platform::DirectoryEntry>> entries =
        platform::list_directory_entries(backup_folder);
    if (!entries) return {};
    // The listing tells folders from files; only links and entries of file systems that do
    // not say are looked up (following links).
    std::vector<Native> names;
    for (platform::DirectoryEntry& entry : *entries) {
        bool folder = entry.kind == platform::EntryKind::directory;
        if (entry.kind == platform::EntryKind::unknown) {
            const Result<platform::FileInfo> info = platform::metadata(backup_folder / entry.name);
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
    Result<std::vector<std::filesystem::path>> entries = platform::list_directory(backup);
    if (!entries) return 0;
    return static_cast<std::size_t>(
        std::count_if(entries->begin(), entries->end(), counts_as_save));
}

}  // namespace qm
