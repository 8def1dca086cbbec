/*
 * Turns the change form's text fields into a ChangeSet for the loaded save, and refuses the whole
 * form with a message at the first field that does not parse. Gold, level and EXP go through
 * parse_amount, where a leading sign means add and no sign means set. Stat fields are kept as
 * their trimmed text once they read as a number. One character edit is copied to each targeted
 * roster index, whether selected rows or the whole team, and only when it holds some change.
 */
#include "app/change_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/load.h"
#include "core/save_model.h"
#include "core/text.h"

namespace qm {
namespace {

bool all_ascii_digits(std::string_view text) {
    // Empty text does not count as digits, so a lone '+' or '-' is invalid.
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Sets `target` from the field, or returns false when the field is not a whole number.
bool read_amount(const std::string& text, std::optional<AmountEdit>& target) {
    const ParsedAmount parsed = parse_amount(text);
    if (parsed.kind == ParsedAmount::Kind::invalid) return false;
    if (parsed.kind == ParsedAmount::Kind::edit) target = parsed.edit;
    return true;
}

std::vector<std::size_t> character_targets(const AppState& state) {
    if (!state.whole_team) return {state.selected_indices.begin(), state.selected_indices.end()};
    std::vector<std::size_t> all(state.roster_rows.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

}  // namespace

ParsedAmount parse_amount(std::string_view text) {
    const std::string trimmed = trim_white_space(text);
    // A blank field returns a default ParsedAmount rather than invalid, so it is not an error.
    if (trimmed.empty()) return {};
    const char sign = trimmed.front();
    const bool has_sign = sign == '+' || sign == '-';
    if (!all_ascii_digits(std::string_view(trimmed).substr(has_sign ? 1 : 0))) {
        return {ParsedAmount::Kind::invalid, {}};
    }
    // from_chars takes a '-' but not a '+'; the digits alone follow a '+'.
    const char* first = trimmed.data() + (sign == '+' ? 1 : 0);
    const char* last = trimmed.data() + trimmed.size();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars reports out of range for values beyond int64, such as 9223372036854775808, so an
    // overlong number is invalid instead of wrapping.
    if (error != std::errc() || end != last) return {ParsedAmount::Kind::invalid, {}};
    // Example: '+5' adds 5, '-5' adds -5, and '5' sets 5.
    const auto mode = has_sign ? AmountEdit::Mode::add : AmountEdit::Mode::set;
    return {ParsedAmount::Kind::edit, AmountEdit{mode, value}};
}

bool is_valid_stat_text(std::string_view trimmed) {
    // A not-a-number would be written into the save as it is, so it counts as invalid.
    const std::optional<double> number = parse_stat_number(trimmed);
    return number && !std::isnan(*number);
}

Result<ChangeSet> build_change_set(const AppState& state) {
    if (!state.loaded) return fail("No save file loaded.");
    if (!source_is_loaded(state)) return fail(not_loaded_message);
    ChangeSet changes;
    if (!read_amount(state.gold_input, changes.gold)) return fail("Gold must be a whole number");

    CharacterEdit edit;
    for (std::size_t i = 0; i < stat_count; ++i) {
        const std::string trimmed = trim_white_space(state.stat_inputs[i]);
        if (trimmed.empty()) continue;
        const std::string stat(stat_display_order[i]);
        if (!is_valid_stat_text(trimmed)) return fail(stat + ": '" + trimmed + "' is not valid");
        edit.stat_edits.push_back(StatEdit{stat, trimmed});
    }
    if (!read_amount(state.level_input, edit.level)) return fail("Level must be a whole number");
    if (!read_amount(state.exp_input, edit.exp)) return fail("EXP must be a whole number");

    // Targets are checked only when a character field is filled, so gold or items alone need no
    // selection.
    if (edit.level || edit.exp || !edit.stat_edits.empty()) {
        const std::vector<std::size_t> targets = character_targets(state);
        if (targets.empty()) return fail("No character selected (or choose 'whole team').");
        // character_edits is keyed by roster row; with the whole team, every row from 0 to
        // roster_rows.size()-1 gets the same edit.
        for (const std::size_t index : targets) changes.character_edits[index] = edit;
    }
    changes.item_additions = state.pending_items;
    if (is_empty(changes)) return fail("No changes entered.");
    return changes;
}

}  // namespace qm
