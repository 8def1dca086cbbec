/*
 * Writes preset values into the change form's text fields, or blanks them; nothing here reads the
 * save or starts work.
 */
#include "app/presets.h"

#include "core/save_model.h"

namespace qm {
namespace {

void set_stat(AppState& state, std::string_view stat, const char* text) {
    // The stat's display index picks which entry of stat_inputs gets the text.
    state.stat_inputs[*stat_display_index(stat)] = text;
}

}  // namespace

void perform_less_grind_preset(AppState& state) {
    for (std::string& stat : state.stat_inputs) stat.clear();
    state.level_input.clear();
    state.gold_input = "+10000";
    state.exp_input = "99";
    // With no character selected, the preset also turns on whole_team; an existing selection
    // leaves it as it was.
    if (state.selected_indices.empty()) state.whole_team = true;
}

void perform_tank_preset(AppState& state) {
    set_stat(state, "HP", "250");
    set_stat(state, "DEF", "99");
    set_stat(state, "FOR", "99");
    set_stat(state, "DEX", "80");
    set_stat(state, "SPD", "80");
}

void perform_clear_form(AppState& state) {
    state.gold_input.clear();
    state.level_input.clear();
    state.exp_input.clear();
    for (std::string& stat : state.stat_inputs) stat.clear();
}

}  // namespace qm
