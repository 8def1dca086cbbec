#pragma once
// The line under the backup manager's list: what restoring the selected backup would change,
// in short (restore_summary, app/restore_preview.h). Comparing reads every save of the backup
// and of the folder it would go into, seconds on a slow share, so in the window it runs on a
// thread of its own (SummaryComparer): a frame asks about the selection and a later frame
// shows the answer, while the player steps on through the list. Without a thread to wake
// (tests, tools) the answer comes at once. Nothing here writes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/answer_thread.h"
#include "core/save_compare.h"

namespace qm {

struct AppState;

struct SummaryQuestion {
    std::filesystem::path backup;
    std::filesystem::path fallback_folder;  // the Folder field's: for a backup without a record
    ItemNames names;
    std::uint64_t generation = 0;
};

struct SummaryAnswer {
    std::filesystem::path backup;
    std::uint64_t generation = 0;
    std::string text;  // "Compared with the current files: …", or why there is no comparison
};

// The disk work of one question.
SummaryAnswer answer_summary(const SummaryQuestion& question);

// One thread that answers the latest question.
using SummaryComparer = AnswerThread<SummaryQuestion, SummaryAnswer>;

struct BackupSummary {
    std::shared_ptr<SummaryComparer> comparer;  // in the window only
    // Counts up whenever this program has changed files, so the selection is compared again.
    std::uint64_t generation = 0;
    std::optional<std::filesystem::path> asked;  // the backup last asked about
    std::uint64_t asked_generation = 0;
    std::optional<SummaryAnswer> answer;
};

// Where long work has a thread of its own (the window), so does the comparing.
void start_summary_comparer(AppState& state);
// The manager opened, or a write, a backup or a restore ended: what was compared may have
// changed.
void backup_summary_out_of_date(BackupSummary& summary);
// The line for the selected backup; asks for it when it is not known yet.
std::string selected_backup_summary(AppState& state);
// The window is going: a comparison under way is left behind.
void stop_summary_comparer(BackupSummary& summary);

}  // namespace qm
