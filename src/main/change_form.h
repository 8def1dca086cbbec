#pragma once
// The "Edit" form: its texts become a change set only when a preview or write asks.
#include <string>
#include <string_view>
#include <vector>

#include "core/change_set.h"
#include "core/result.h"
#include "main/app_state.h"

namespace qm {

// A gold, level or EXP text: blank, an edit, or not a whole number.
struct ParsedAmount {
    enum class Kind { absent, edit, invalid };
    Kind kind = Kind::absent;
    AmountEdit edit;  // only meaningful for Kind::edit
};

ParsedAmount parse_amount(std::string_view text);
// A stat text: blank (nothing), or valid when a number follows its leading '+' signs.
bool is_valid_stat_text(std::string_view trimmed);

// Reads the form, the selection and the queued items; the first problem is the message.
Result<ChangeSet> build_change_set(const AppState& state);
// Change lines as the preview box shows them: joined by line feeds.
std::string join_lines(const std::vector<std::string>& lines);
// The Preview changes action: fresh read of the source, change lines into the preview box.
void preview_changes(AppState& state);

// Draws the "Edit" heading, the grammar line, Gold, Apply to and the stat grid.
void show_change_form(AppState& state);

}  // namespace qm
