/*
 * Compares each save a restore plan lists with the file of that name in the target folder, reading
 * from folders held once for the whole pass and writing nothing. compare_file settles on one kind
 * of change, checked in order: a problem the plan already found, no current file, a side that
 * cannot be read, identical bytes, and finally both sides parsed as saves and handed to
 * compare_saves. It records the current file's state (absent, or size and hash of its bytes) so
 * that changed_since can later tell which files moved between the comparison and the restore.
 */
#include "core/restore_compare.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "core/paths.h"
#include "core/restore.h"
#include "os/held_folder.h"

namespace qm {
namespace {

// present is true even for an empty file, which keeps it apart from FileSeen{}, the record of no
// file at all.
FileSeen seen(std::string_view bytes) {
    return FileSeen{true, bytes.size(), std::hash<std::string_view>{}(bytes)};
}

// One side of a comparison: the file's bytes, or why there are none.
struct Side {
    std::optional<std::string> bytes;
    std::uint64_t size = 0;
    std::string problem;
};

// The file the restore would replace (links followed: a restore writes through them).
Side current_side(const os::HeldFolder& target, const std::filesystem::path& name) {
    // The true flag follows links, since the restore writes through them; a folder or FIFO found
    // there keeps its listed size for the message.
    Result<os::EntryStatus> status = os::entry_status(target, name, true);
    if (!status) return {std::nullopt, 0, "cannot read the current file: " + status.error()};
    if (status->type != os::EntryType::file) {
        return {std::nullopt, status->size,
                std::string("the current file: ") + os::not_regular_reason};
    }
    Result<std::string> bytes = os::read_file_in(target, name, true);
    if (!bytes)
        return {std::nullopt, status->size, "cannot read the current file: " + bytes.error()};
    const std::uint64_t size = bytes->size();
    return {std::move(*bytes), size, {}};
}

Side backup_side(const os::HeldFolder& backup, const std::filesystem::path& name) {
    Result<os::EntryStatus> status = os::entry_status(backup, name);
    // The listed size is only reported when the read fails; on success the size is that of the
    // bytes actually read.
    const std::uint64_t listed = status ? status->size : 0;
    Result<std::string> bytes = os::read_file_in(backup, name, false);
    if (!bytes) return {std::nullopt, listed, "cannot read the backup's copy: " + bytes.error()};
    const std::uint64_t size = bytes->size();
    return {std::move(*bytes), size, {}};
}

// Both sides as saves, or why they are not: the loader's and the roster's messages.
struct Decoded {
    SaveDocument doc;
    ShownValues values;
};
Result<Decoded> decoded(const std::filesystem::path& name, std::string bytes) {
    Result<SaveDocument> doc = parse_save_document(name, std::move(bytes));
    if (!doc) return fail(doc.error());
    Result<ShownValues> values = read_shown_values(*doc);
    if (!values) return fail(values.error());
    return Decoded{std::move(*doc), std::move(*values)};
}

// One shared message is given once: if both sides fail with the same loader text, the reason is
// "neither reads as a save: {text}".
std::string unreadable_reason(const Result<Decoded>& now, const Result<Decoded>& then) {
    if (!now && !then) {
        return now.error() == then.error()
                   ? "neither reads as a save: " + now.error()
                   : "the current file: " + now.error() + "; the backup's copy: " + then.error();
    }
    return now ? "the backup's copy: " + then.error() : "the current file: " + now.error();
}

FileComparison compare_file(const os::HeldFolder& backup, const os::HeldFolder& target,
                            const RestoreFile& file, const ItemNames& names) {
    FileComparison result;
    result.name = file.name;
    if (!file.problem.empty()) {
        result.change = FileChange::not_restored;
        result.reason = file.problem;
        return result;
    }
    // Only a status that succeeds and says missing counts as added; a failed status falls through
    // to current_side, which reports it as unreadable. now is left as FileSeen{} so that a file
    // appearing later shows up in changed_since.
    Result<os::EntryStatus> there = os::entry_status(target, file.name);
    if (there && there->type == os::EntryType::missing) {
        result.change = FileChange::added;
        result.now = FileSeen{};
        return result;
    }
    Side now = current_side(target, file.name);
    if (now.bytes) result.now = seen(*now.bytes);
    Side then = backup_side(backup, file.name);
    result.size_now = now.size;
    result.size_in_backup = then.size;
    // When both sides fail, only the current file's problem is given.
    if (!now.bytes || !then.bytes) {
        result.change = FileChange::unreadable;
        result.reason = now.bytes ? then.problem : now.problem;
        return result;
    }
    // Identical bytes keep change at unchanged, with now already recorded, and skip the parse
    // entirely.
    if (*now.bytes == *then.bytes) return result;  // unchanged

    // Both byte buffers are moved into the parser; neither Side is read after this.
    const Result<Decoded> from = decoded(file.name, std::move(*now.bytes));
    const Result<Decoded> to = decoded(file.name, std::move(*then.bytes));
    if (!from || !to) {
        result.change = FileChange::unreadable;
        result.reason = unreadable_reason(from, to);
        return result;
    }
    result.change = FileChange::changed;
    result.difference = compare_saves(from->doc, from->values, to->doc, to->values, names);
    return result;
}

bool by_name(const FileComparison& a, const FileComparison& b) {
    return a.name.native() < b.name.native();
}

}  // namespace

Result<RestoreComparison> compare_restore(const std::filesystem::path& backup,
                                          const std::filesystem::path& target,
                                          const ItemNames& names, const FileProgress& comparing) {
    return memory_guarded([&]() -> Result<RestoreComparison> {
        Result<RestorePlan> plan = plan_restore(backup, target);
        if (!plan) return fail(plan.error());
        Result<os::HeldFolder> from = os::hold_folder(backup);
        if (!from) return fail(from.error());
        Result<os::HeldFolder> into = os::hold_folder(target);
        if (!into) return fail("Cannot read " + path_text(target) + ": " + into.error());
        RestoreComparison comparison{backup, target, {}};
        for (std::size_t i = 0; i < plan->files.size(); ++i) {
            // Steps count from 1 before each file: for three files, 1 of 3, 2 of 3, 3 of 3, with
            // no byte counts.
            if (comparing) comparing(FileStep{i + 1, plan->files.size(), 0, 0});
            comparison.files.push_back(compare_file(*from, *into, plan->files[i], names));
        }
        // Sorting by the native path string puts names in code-unit order, not listing order:
        // "Save10" comes before "Save2".
        std::sort(comparison.files.begin(), comparison.files.end(), by_name);
        return comparison;
    });
}

std::vector<std::filesystem::path> changed_since(const RestoreComparison& comparison,
                                                 const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> changed;
    Result<os::HeldFolder> held = os::hold_folder(folder);
    if (!held) return changed;
    for (const FileComparison& file : comparison.files) {
        if (!file.now) continue;  // not read then: nothing to compare with
        Result<os::EntryStatus> status = os::entry_status(*held, file.name);
        // A status or read that fails skips the file rather than reporting it as changed.
        if (!status) continue;
        FileSeen found;
        // A missing file gives FileSeen{}, the same record as the added case, so a file absent at
        // both times does not count as changed.
        if (status->type != os::EntryType::missing) {
            Result<std::string> bytes = os::read_file_in(*held, file.name, false);
            if (!bytes) continue;
            found = seen(*bytes);
        }
        if (found != *file.now) changed.push_back(file.name);
    }
    return changed;
}

}  // namespace qm
