#pragma once
// Edits the player asked for, their application to a document, and the change lines.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/save_document.h"

namespace qm {

struct AmountEdit {
    enum class Mode { set, add };
    Mode mode = Mode::set;
    std::int64_t amount = 0;
};

struct StatEdit {
    std::string stat;   // "HP", "STR", ... (display names)
    std::string input;  // trimmed user text, e.g. "40", "+10", "-5"
};

struct CharacterEdit {
    std::optional<AmountEdit> level;
    std::optional<AmountEdit> exp;
    std::vector<StatEdit> stat_edits;  // display order, only filled fields
};

struct ItemAddition {
    std::string item_name;
    std::uint64_t item_id = 0;
    std::uint64_t quantity = 0;
    bool operator==(const ItemAddition&) const = default;
};

struct ChangeSet {
    std::optional<AmountEdit> gold;
    std::map<std::size_t, CharacterEdit> character_edits;  // by character index
    std::vector<ItemAddition> item_additions;
};

bool is_empty(const ChangeSet& changes);

// A stat number: leading '+' signs removed, then a decimal floating-point number
// (inf/infinity/nan accepted in any case). Nothing when the text is not a number.
std::optional<double> parse_stat_number(std::string_view input);

// Rounded half to even (the load summary's gold, whole values of change lines), no fraction,
// "-" only when negative, NaN as "NaN", infinities as "inf"/"-inf".
std::string format_whole(double value);
// {old}/{new} of a change line: a whole value, NaN or an infinity as format_whole; a finite
// value with a fraction in plain decimal notation with the fewest digits that read back as
// the same binary64 (12.4, 1.5, 0.1), so a line never hides a change that will be written.
std::string format_change_value(double value);

// Applies the set to the document (overrides) and returns one line per change.
Result<std::vector<std::string>> apply_change_set(const ChangeSet& changes, SaveDocument& doc);

}  // namespace qm
