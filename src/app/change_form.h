#pragma once
// The "Edit" form: its texts become a change set only when a preview or write asks.
#include <string_view>

#include "app/state.h"
#include "core/change_set.h"
#include "core/result.h"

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

}  // namespace qm
