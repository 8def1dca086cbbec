/*
 * Keeps the backup manager's rows current from frame to frame, either by answering listing and
 * count questions on the spot or, with a lister, by collecting a frame's questions and taking the
 * lister's answers in a later frame. Each frame, current_backups runs first, taking answers and
 * deciding whether to ask for a listing; current_row_saves then asks about each drawn row;
 * backup_rows_drawn hands the questions over. The generation counter ties each answer to the rows
 * it was asked about, so answers for another folder or an older listing are dropped.
 */
#include "app/backup_rows.h"

#include <chrono>
#include <utility>

#include "app/backup_lister.h"

namespace qm {
namespace {

// Rows of another folder, or out of date: what was asked about them no longer applies.
void drop_rows(BackupRows& rows) {
    rows.listed.reset();
    ++rows.generation;
}

void take_listing(BackupRows& rows, const ListingAnswer& answer, std::int64_t now) {
    // An answer for another folder or an older generation is ignored entirely and does not even
    // refresh folder_looked_at.
    if (answer.question.generation != rows.generation || answer.question.folder != rows.folder)
        return;
    rows.folder_looked_at = now;
    if (!answer.backups) return;  // the rows shown still hold
    rows.backups = *answer.backups;
    rows.counts.assign(rows.backups.size(), std::nullopt);
    rows.listed = answer.stamp;
    ++rows.generation;  // the rows' places changed: counts asked about them are stale
    ++rows.listings;
}

void take_count(BackupRows& rows, const CountAnswer& answer) {
    const CountQuestion& question = answer.question;
    // The count is kept only when the row still holds the same backup; the bounds check keeps a
    // stale index from reading past `backups`.
    if (question.generation != rows.generation || question.row >= rows.backups.size() ||
        rows.backups[question.row] != question.backup)
        return;
    rows.counts[question.row] = answer.count;
    // An answer that only confirmed the known count still replaces it, which refreshes its
    // looked_at, but it does not add to countings.
    if (answer.counted) ++rows.countings;
}

// The listing done at once, as the frame asks.
void list_now(BackupRows& rows, const std::filesystem::path& folder, std::int64_t now) {
    if (rows.folder != folder) {
        rows.folder = folder;
        drop_rows(rows);
    }
    take_listing(rows, answer_listing(ListingQuestion{folder, rows.listed, rows.generation}, now),
                 now);
}

// With the lister: the answers that came, then what this frame asks about the folder.
void list_off_thread(BackupRows& rows, const std::filesystem::path& folder, std::int64_t now) {
    // Answers are applied before a folder change is handled; the change then empties the rows and
    // bumps the generation, so nothing from the old folder stays shown.
    BackupAnswers answers = rows.lister->take();
    for (const ListingAnswer& answer : answers.listings) take_listing(rows, answer, now);
    for (const CountAnswer& answer : answers.counts) take_count(rows, answer);
    if (rows.folder != folder) {
        rows.folder = folder;
        rows.backups.clear();
        rows.counts.clear();
        drop_rows(rows);
    }
    // Drops any questions left over when backup_rows_drawn was not called, so each frame asks
    // afresh.
    rows.listing_question.reset();
    rows.count_questions.clear();
    // A listing is asked for when none is current or when the folder was looked at at least
    // row_check_interval_ns ago, such as 500 ms after the last answer.
    if (!rows.listed || now - rows.folder_looked_at >= row_check_interval_ns)
        rows.listing_question = ListingQuestion{folder, rows.listed, rows.generation};
}

}  // namespace

bool stamp_holds(const FolderStamp& stamp, std::optional<std::int64_t> modified, std::int64_t now) {
    if (modified != stamp.modified) return false;
    // Both times are missing: the folder still cannot be inspected, and that still holds.
    if (!modified) return true;
    // Read within a tick of the last change: a second change in that tick would not show.
    const bool close_to_change = stamp.read_at - *modified < file_time_tick_ns;
    // Example: a folder modified at 10 s and read at 11 s was read close to its change. At
    // now=11.5 s the stamp holds (1.5 < 2). At now=13 s it does not, which forces one more reading
    // after the tick.
    return !close_to_change || now - *modified < file_time_tick_ns;
}

void backup_rows_changed(BackupRows& rows) {
    drop_rows(rows);
}

const std::vector<std::filesystem::path>& current_backups(BackupRows& rows,
                                                          const std::filesystem::path& folder,
                                                          std::int64_t now) {
    if (rows.lister)
        list_off_thread(rows, folder, now);
    else
        list_now(rows, folder, now);
    return rows.backups;
}

bool backups_listed(const BackupRows& rows, const std::filesystem::path& folder) {
    return rows.listed && rows.folder == folder;
}

std::optional<std::size_t> current_row_saves(BackupRows& rows, std::size_t index,
                                             std::int64_t now) {
    // A row past the end reports 0 saves, not none, so it never shows as counting.
    if (index >= rows.backups.size()) return 0;
    const std::optional<BackupRowCount>& count = rows.counts[index];
    // A count looked at less than row_check_interval_ns ago is returned without any disk call.
    if (count && now - count->looked_at < row_check_interval_ns) return count->saves;
    const CountQuestion question{index, rows.backups[index], count, rows.generation};
    if (!rows.lister) {
        take_count(rows, answer_count(question, now));
        // The question carries the current generation and this row's path, so take_count has just
        // stored a value at this index.
        return rows.counts[index]->saves;
    }
    rows.count_questions.push_back(question);
    // With a lister, the question waits for backup_rows_drawn; until an answer comes, the last
    // count is shown even if stale, or none before the first one.
    return count ? std::optional(count->saves) : std::nullopt;
}

void backup_rows_drawn(BackupRows& rows) {
    if (!rows.lister) return;
    rows.lister->ask(std::exchange(rows.listing_question, std::nullopt),
                     std::exchange(rows.count_questions, {}));
}

void stop_backup_lister(BackupRows& rows) {
    // Releases the shared lister; by its header, its destructor returns at once even while a
    // file-system call is stuck.
    rows.lister.reset();
}

std::int64_t wall_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace qm
