#include "core/restore.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "core/paths.h"
#include "core/platform.h"
#include "core/safe_write.h"
#include "core/save_names.h"
#include "core/text.h"
#include "core/write_lock.h"

namespace qm {
namespace {

// How much of a recorded folder a message shows, and how many files a shortfall names.
constexpr std::size_t shown_folder_limit = 300;
constexpr std::size_t named_files_limit = 10;

constexpr const char* link_problem = "a link, which a restore never follows";

// Why an entry of a backup is no file a restore can copy; empty for a regular file. Links are
// not followed: one could lead anywhere, and a backup only ever holds files.
std::string entry_problem(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return platform::error_reason(ENOENT);
    }
    if (error) return error.message();
    if (status.type() == std::filesystem::file_type::symlink) return link_problem;
    if (status.type() != std::filesystem::file_type::regular) return platform::not_regular_reason;
    return {};
}

// A copy in the target folder, complete on disk before it replaces the file of that name:
// a failed restore never leaves a half-copied save behind. Like a write, it keeps a link
// and the permissions and owner of the save it replaces, refuses a read-only save, and
// holds the save's write lock.
Status restore_one(const std::filesystem::path& from, const std::filesystem::path& to) {
    const platform::WriteTarget where = platform::write_target(to);
    if (where.read_only) return fail(path_text(to) + " is read-only");
    Result<platform::FileLock> lock = lock_for_writing(where.path, to);
    if (!lock) return fail(lock.error());
    const std::filesystem::path temp = temp_path_for(where.path);
    Result<bool> copied =
        platform::copy_file(from, temp, platform::CopyMode::replace, true, where.keep);
    if (!copied || !*copied) {
        (void)platform::remove_file(temp);
        if (!copied) return fail(copied.error());
        // The entry changed since the plan: no longer a file, or gone.
        const std::string problem = entry_problem(from);
        return fail(problem.empty() ? std::string(platform::not_regular_reason) : problem);
    }
    if (Status renamed = platform::rename_replace(temp, where.path); !renamed) {
        (void)platform::remove_file(temp);
        return renamed;
    }
    return success();
}

Result<RestoreResult> restore_steps(const std::filesystem::path& backup,
                                    const std::filesystem::path& target,
                                    const std::filesystem::path& backup_folder,
                                    const FileProgress& backing_up, const FileProgress& restoring) {
    if (!target.is_absolute()) {
        return fail("Cannot restore into " + shortened_text(path_text(target), shown_folder_limit) +
                    ": not a full path");
    }
    Result<std::filesystem::path> before =
        create_backup(target, backup_folder, "before-restore", backing_up);
    if (!before) return fail(before.error());

    Result<RestorePlan> plan = plan_restore(backup, target);
    if (!plan) return fail(plan.error());
    RestoreResult result{target, *before, plan->files.size(), {}};
    const auto copies = static_cast<std::size_t>(
        std::count_if(plan->files.begin(), plan->files.end(),
                      [](const RestoreFile& file) { return file.problem.empty(); }));
    std::size_t copy = 0;
    for (const RestoreFile& file : plan->files) {
        if (!file.problem.empty()) {
            result.not_restored.push_back({file.name, file.problem});
            continue;
        }
        if (restoring) restoring(++copy, copies);
        if (Status restored = restore_one(backup / file.name, target / file.name); !restored) {
            result.not_restored.push_back({file.name, restored.error()});
        }
    }
    (void)platform::flush_directory(target);
    return result;
}

}  // namespace

Result<std::filesystem::path> restore_target(const std::filesystem::path& backup,
                                             const std::filesystem::path& fallback_folder) {
    // Read bounded: a record is a path, and a huge one would fill the question and memory.
    Result<std::string> recorded =
        platform::read_file_head(backup / "source.txt", source_record_limit);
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
    Result<std::vector<std::filesystem::path>> entries = platform::list_directory(backup);
    if (!entries) return fail(entries.error());
    RestorePlan plan{backup, target, {}};
    for (std::filesystem::path& name : *entries) {
        if (!counts_as_save(name)) continue;
        std::string problem = entry_problem(backup / name);
        plan.files.push_back({std::move(name), std::move(problem)});
    }
    return plan;
}

std::string restore_shortfall(const RestoreResult& result) {
    if (result.not_restored.empty()) return {};
    std::string text = "Restored " + std::to_string(result.files - result.not_restored.size()) +
                       " of " + std::to_string(result.files) + " files.";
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
