/*
 * Produces the line saying what restoring the selected backup would change, found through
 * restore_target and compare_restore, either directly or on a SummaryComparer thread. Each frame,
 * selected_backup_summary first takes any finished answer and shows it when it matches the
 * selected backup and the current generation. Otherwise it asks once and shows a placeholder. The
 * asked path and its generation record what is already out, so frames do not ask the same question
 * again.
 */
#include "app/backup_summary.h"

#include <utility>

#include "app/restore_preview.h"
#include "app/state.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/restore_compare.h"

namespace qm {

SummaryAnswer answer_summary(const SummaryQuestion& question) {
    // The answer echoes the question's backup and generation, so the caller can tell whether it
    // still fits the selection.
    SummaryAnswer answer{question.backup, question.generation, {}};
    Result<std::filesystem::path> target =
        restore_target(question.backup, question.fallback_folder);
    if (!target) {
        answer.text = "Cannot compare: " + target.error();
        return answer;
    }
    Result<RestoreComparison> compared = compare_restore(question.backup, *target, question.names);
    answer.text = compared ? "Compared with the current files: " + restore_summary(*compared)
                           : "Cannot compare: " + compared.error();
    return answer;
}

void start_summary_comparer(AppState& state) {
    // A comparer is created only where the event loop can be woken, and only once.
    if (state.env.wake_from_work && !state.backup_summary.comparer) {
        state.backup_summary.comparer =
            std::make_shared<SummaryComparer>(answer_summary, state.env.wake_from_work);
    }
}

void backup_summary_out_of_date(BackupSummary& summary) {
    ++summary.generation;
}

std::string selected_backup_summary(AppState& state) {
    BackupSummary& summary = state.backup_summary;
    if (summary.comparer) {
        // A taken answer replaces the last one even when it is for another backup; the check below
        // decides whether it is shown.
        if (std::optional<SummaryAnswer> answer = summary.comparer->take()) {
            summary.answer = std::move(answer);
        }
    }
    if (!state.selected_backup) return "Select a backup to see what restoring it would change.";
    const std::filesystem::path backup = state.backup_dir / *state.selected_backup;
    const auto current = [&](const std::filesystem::path& asked, std::uint64_t generation) {
        return asked == backup && generation == summary.generation;
    };
    if (summary.answer && current(summary.answer->backup, summary.answer->generation)) {
        return summary.answer->text;
    }
    // A new selection, or a generation bumped by backup_summary_out_of_date, needs a new question.
    if (!summary.asked || !current(*summary.asked, summary.asked_generation)) {
        SummaryQuestion question{backup, save_folder(state.folder_text),
                                 item_names(state.item_catalogue), summary.generation};
        summary.asked = backup;
        summary.asked_generation = summary.generation;
        if (!summary.comparer) {
            summary.answer = answer_summary(question);
            return summary.answer->text;
        }
        summary.comparer->ask(std::move(question));
    }
    return "Comparing with the current files\u2026";
}

void stop_summary_comparer(BackupSummary& summary) {
    summary.comparer.reset();
}

}  // namespace qm
