/*
 * Runs the preview as a read job: the change set is built from the form on the window's thread
 * first, then the job reads the source afresh, applies the changes to that copy and returns a
 * result that fills the status line and the preview box.
 */
#include "app/preview.h"

#include <string>

#include "app/change_form.h"
#include "app/load.h"
#include "app/work.h"
#include "core/change_set.h"

namespace qm {

std::string join_lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

void preview_changes(AppState& state) {
    Result<ChangeSet> changes = build_change_set(state);
    if (!changes) {
        show_message(state, "Cannot preview", changes.error());
        // A form that cannot become a change set stops here, before any job starts.
        return;
    }
    start_on_source(
        state, "Preview changes",
        [changes = std::move(*changes)](const SourceCopy& source,
                                        WorkProgress& progress) -> WorkResult {
            Result<SaveDocument> doc =
                read_source(source, reading_progress(progress, source.path, 0.0f, 0.9f));
            if (!doc) return message_when_done("Cannot preview", doc.error());
            // The changes are applied only to the document just read in the job.
            Result<std::vector<std::string>> lines = apply_change_set(changes, *doc);
            if (!lines) return message_when_done("Cannot preview", lines.error());
            return [lines = std::move(*lines)](AppState& state) {
                state.status =
                    "Preview: " + std::to_string(lines.size()) + " change(s). Nothing written yet.";
                // An empty list still puts a line in the box, while the status says "0 change(s)".
                state.preview_text = lines.empty()
                                         ? std::string("(Nothing differs from the current file)")
                                         : join_lines(lines);
            };
        });
}

}  // namespace qm
