#include "core/restore.h"

#include <algorithm>
#include <utility>

#include "core/copy_tally.h"
#include "core/free_space.h"
#include "core/paths.h"
#include "core/safe_write.h"
#include "core/save_names.h"
#include "core/text.h"
#include "core/write_lock.h"
#include "os/errors.h"
#include "os/files.h"
#include "os/held_folder.h"
#include "os/identity.h"
#include "os/locks.h"
#include "os/stop.h"

namespace qm {
namespace {

// How much of a recorded folder a message shows, and how many files a shortfall names.
constexpr std::size_t shown_folder_limit = 300;
constexpr std::size_t named_files_limit = 10;

constexpr const char* link_problem = "a link, which a restore never follows";

// Why an entry of a backup is no file a restore can copy; empty for a regular file. Links are
// not followed: one could lead anywhere, and a backup only ever holds files.
std::string entry_problem(const os::HeldFolder& backup, const std::filesystem::path& name) {
    Result<os::EntryStatus> status = os::entry_status(backup, name);
    if (!status) return status.error();
    switch (status->type) {
        case os::EntryType::file:
            return {};
        case os::EntryType::missing:
            return os::not_found_reason();
        case os::EntryType::link:
            return link_problem;
        default:
            return os::not_regular_reason;
    }
}

Result<RestorePlan> plan_held(const os::HeldFolder& backup, const std::filesystem::path& target) {
    Result<std::vector<os::DirectoryEntry>> entries = os::list_held(backup);
    if (!entries) return fail(entries.error());
    RestorePlan plan{backup.path(), target, {}};
    for (os::DirectoryEntry& entry : *entries) {
        if (!counts_as_save(entry.name)) continue;
        std::string problem = entry_problem(backup, entry.name);
        plan.files.push_back({std::move(entry.name), std::move(problem)});
    }
    return plan;
}

// Why the save `name` of the target folder cannot be replaced by its copy: read-only, or held
// by another program. Empty when it can (or is not there).
std::string target_problem(const os::HeldFolder& target, const std::filesystem::path& name) {
    const os::HeldTarget where = os::held_target(target, name);
    if (where.found.read_only) return path_text(target.path() / name) + " is read-only";
    if (!where.found.exists) return {};
    Status free = os::replaceable(where.folder(target), where.name);
    return free ? std::string() : free.error();
}

// Every save the restore would replace, checked before anything is copied, so that a restore
// stopped by a save it cannot replace has replaced nothing. Two saves of the backup that the
// target folder takes for one file (Save1.ini and SAVE1.INI on Windows) would replace each
// other.
Status check_targets(const os::HeldFolder& target, const RestorePlan& plan) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const RestoreFile& file = plan.files[i];
        if (!file.problem.empty()) continue;
        std::string problem = target_problem(target, file.name);
        for (std::size_t j = 0; j < i && problem.empty(); ++j) {
            if (os::name_key(plan.files[j].name) == os::name_key(file.name)) {
                problem = "differs from " + path_text(plan.files[j].name) +
                          " only in letter case, and " + path_text(target.path()) +
                          " takes them for one file";
            }
        }
        if (!problem.empty()) problems.push_back(path_text(file.name) + ": " + problem);
    }
    if (problems.empty()) return success();
    std::string text = "Nothing was restored";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (i == named_files_limit) {
            text += "; and " + std::to_string(problems.size() - i) + " more";
            break;
        }
        text += (i == 0 ? ": " : "; ") + problems[i];
    }
    return fail(text);
}

// What became of one save: restored, not restored (with the reason), or nothing done
// because the folder changed.
struct OneRestored {
    bool folder_changed = false;
    std::string problem;  // empty: restored
};

// A copy in the target folder, complete on disk before it replaces the file of that name:
// a failed restore never leaves a half-copied save behind. Like a write, it keeps a link
// and the permissions and owner of the save it replaces, refuses a read-only save, holds
// the save's write lock, and renames nothing unless the folder is still where it was found.
OneRestored restore_one(const os::HeldFolder& backup, const os::HeldFolder& target,
                        const std::filesystem::path& name, const os::CopyProgress& progress) {
    const std::filesystem::path shown = target.path() / name;
    os::HeldTarget where = os::held_target(target, name);
    if (where.found.read_only) return {false, path_text(shown) + " is read-only"};
    const os::HeldFolder& written_in = where.folder(target);
    Result<os::FileLock> lock = lock_for_writing(written_in, where.name, shown);
    if (!lock) return {false, lock.error()};
    const std::filesystem::path temp = temp_path_for(where.name);
    Result<os::CopySource> copied =
        os::copy_file_in(backup, name, false, written_in, temp, os::CopyMode::replace, true,
                         where.found.keep, progress);
    const auto discard = [&](OneRestored outcome) {
        (void)os::remove_in(written_in, temp);
        return outcome;
    };
    if (!copied) return discard({false, copied.error()});
    switch (*copied) {
        case os::CopySource::copied:
            break;
        case os::CopySource::missing:
            return discard({false, os::not_found_reason()});
        case os::CopySource::link:
            return discard({false, link_problem});
        case os::CopySource::not_regular:
            return discard({false, os::not_regular_reason});
    }
    const bool changed = !os::folder_unchanged(target) ||
                         (where.elsewhere && !os::folder_unchanged(*where.elsewhere));
    if (changed) return discard({true, os::folder_changed_message(target.path())});
    if (os::stop_requested()) return discard({false, os::stopped_message});
    if (Status renamed = os::rename_in(written_in, temp, where.name); !renamed) {
        return discard({false, renamed.error()});
    }
    return {};
}

// The saves of the plan that are to be copied back: their number, their bytes, and the
// largest (a copy of it stands beside the file it replaces until the rename).
struct CopiesToMake {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t largest = 0;
};

CopiesToMake copies_to_make(const os::HeldFolder& backup, const RestorePlan& plan) {
    CopiesToMake copies;
    for (const RestoreFile& file : plan.files) {
        if (!file.problem.empty()) continue;
        ++copies.files;
        if (Result<os::EntryStatus> status = os::entry_status(backup, file.name)) {
            copies.bytes += status->size;
            copies.largest = std::max(copies.largest, status->size);
        }
    }
    return copies;
}

Result<RestoreResult> restore_steps(const std::filesystem::path& backup_path,
                                    const std::filesystem::path& target_path,
                                    const std::filesystem::path& backup_folder,
                                    const FileProgress& backing_up, const FileProgress& restoring) {
    if (!target_path.is_absolute()) {
        return fail("Cannot restore into " +
                    shortened_text(path_text(target_path), shown_folder_limit) +
                    ": not a full path");
    }
    // Everything goes through folders held from here on: the one backed up is the one
    // restored into.
    Result<os::HeldFolder> target = os::hold_folder(target_path);
    if (!target) return fail("Cannot read " + path_text(target_path) + ": " + target.error());
    Result<os::HeldFolder> backup = os::hold_folder(backup_path);
    if (!backup) return fail(backup.error());
    Result<RestorePlan> plan = plan_held(*backup, target_path);
    if (!plan) return fail(plan.error());
    if (Status ready = check_targets(*target, *plan); !ready) return fail(ready.error());
    Result<os::HeldFolder> backups = hold_backup_folder(backup_folder);
    if (!backups) return fail(backups.error());
    const CopiesToMake copies = copies_to_make(*backup, *plan);
    if (Status room =
            check_free_space({{&*target, copies.largest}, {&*backups, saves_size(*target)}});
        !room) {
        return fail(room.error());
    }
    Result<std::filesystem::path> before =
        create_backup_in(*target, *backups, "before-restore", backing_up);
    if (!before) return fail(before.error());

    RestoreResult result{target_path, *before, plan->files.size(), {}, {}};
    CopyTally tally(restoring, copies.files, copies.bytes);
    // Why the saves still to come are not restored: the folder changed, or the program is
    // closing (os/stop.h).
    std::string ended;
    for (const RestoreFile& file : plan->files) {
        if (ended.empty() && os::stop_requested()) ended = os::stopped_message;
        if (!file.problem.empty() || !ended.empty()) {
            result.not_restored.push_back({file.name, ended.empty() ? file.problem : ended});
            continue;
        }
        OneRestored one = restore_one(*backup, *target, file.name, tally.next_file());
        if (one.folder_changed) {
            // Nothing more goes into a folder that is no longer the one confirmed.
            if (result.restored.empty()) return fail(one.problem);
            ended = one.problem;
        }
        if (one.problem.empty()) {
            result.restored.push_back(file.name);
        } else {
            result.not_restored.push_back({file.name, std::move(one.problem)});
        }
    }
    (void)os::flush_held(*target);
    return result;
}

}  // namespace

Result<std::filesystem::path> restore_target(const std::filesystem::path& backup,
                                             const std::filesystem::path& fallback_folder) {
    // Read bounded: a record is a path, and a huge one would fill the question and memory.
    Result<std::string> recorded = os::read_file(backup / "source.txt", source_record_limit);
    if (!recorded || recorded->size() > source_record_limit || !is_valid_utf8(*recorded)) {
        return fallback_folder;
    }
    const std::string text = trim_white_space(*recorded);
    std::filesystem::path folder = path_from_text(text);
    if (!folder.is_absolute()) {
        return fail("Cannot restore " + path_text(backup.filename()) +
                    ": its source.txt names the folder \"" +
                    shortened_text(text, shown_folder_limit) +
                    "\", which is not a full path, so where its files belong is unknown. Copy "
                    "them from " +
                    path_text(backup) + " yourself if you need them.");
    }
    return folder;
}

Result<RestorePlan> plan_restore(const std::filesystem::path& backup,
                                 const std::filesystem::path& target) {
    Result<os::HeldFolder> held = os::hold_folder(backup);
    if (!held) return fail(held.error());
    return plan_held(*held, target);
}

std::string restore_shortfall(const RestoreResult& result) {
    if (result.not_restored.empty()) return {};
    std::string text = "Restored " + std::to_string(result.files - result.not_restored.size()) +
                       " of " + std::to_string(result.files) + " files";
    // Which are already back: the folder now holds them as the backup does.
    for (std::size_t i = 0; i < result.restored.size(); ++i) {
        if (i == named_files_limit) {
            text += " and " + std::to_string(result.restored.size() - i) + " more";
            break;
        }
        text += (i == 0 ? " (" : ", ") + path_text(result.restored[i]);
    }
    text += result.restored.empty() ? "." : ").";
    for (std::size_t i = 0; i < result.not_restored.size(); ++i) {
        if (i == named_files_limit) {
            text += "; and " + std::to_string(result.not_restored.size() - i) + " more";
            break;
        }
        const NotRestored& file = result.not_restored[i];
        text += (i == 0 ? " " : "; ") + path_text(file.name) + ": " + file.reason;
    }
    return text;
}

Result<RestoreResult> restore_backup_into(const std::filesystem::path& backup,
                                          const std::filesystem::path& target,
                                          const std::filesystem::path& backup_folder,
                                          const FileProgress& backing_up,
                                          const FileProgress& restoring) {
    return memory_guarded([&]() -> Result<RestoreResult> {
        return restore_steps(backup, target, backup_folder, backing_up, restoring);
    });
}

Result<RestoreResult> restore_backup(const std::filesystem::path& backup,
                                     const std::filesystem::path& backup_folder,
                                     const std::filesystem::path& fallback_folder,
                                     const FileProgress& backing_up,
                                     const FileProgress& restoring) {
    Result<std::filesystem::path> target = restore_target(backup, fallback_folder);
    if (!target) return fail(target.error());
    return restore_backup_into(backup, *target, backup_folder, backing_up, restoring);
}

}  // namespace qm
