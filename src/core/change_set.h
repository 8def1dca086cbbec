#pragma once
// Edits the player asked for, their application to a document, and the change lines.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/change_lines.h"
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

// Applies the set to the document (overrides) and returns one line per change.
Result<std::vector<std::string>> apply_change_set(const ChangeSet& changes, SaveDocument& doc);
// Reads the source afresh, applies the set and drops the document.
Result<std::vector<std::string>> preview_change_set(const ChangeSet& changes,
                                                    const std::filesystem::path& source);

}  // namespace qm
