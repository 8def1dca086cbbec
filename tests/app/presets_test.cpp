// The preset row fills or empties the change form and nothing else.
#include <gtest/gtest.h>

#include "app/presets.h"
#include "core/save_model.h"

namespace qm {
namespace {

// The display-name lookup is dereferenced without a check, so only names it knows may be passed.
std::string stat(const AppState& state, std::string_view name) {
    return state.stat_inputs[*stat_display_index(name)];
}

// Gives every field of the change form a non-empty value, and sets the item list, item choice,
// quantity and preview outside the form, so each test can tell what a preset cleared from what it
// left alone.
AppState filled_form() {
    AppState state;
    state.gold_input = "5";
    state.level_input = "7";
    state.exp_input = "8";
    for (std::string& text : state.stat_inputs) text = "3";
    state.pending_items = {ItemAddition{"Potion", 321, 2}};
    state.item_choice = "Potion";
    state.quantity_input = "2";
    state.preview_text = "preview";
    return state;
}

// Checks that the four values filled_form put outside the change form still hold after a preset.
void expect_untouched_outside_form(const AppState& state) {
    EXPECT_EQ(state.pending_items.size(), 1u);
    EXPECT_EQ(state.item_choice, "Potion");
    EXPECT_EQ(state.quantity_input, "2");
    EXPECT_EQ(state.preview_text, "preview");
}

TEST(Presets, LessGrindSetsGoldAndExpAndEmptiesTheRest) {
    AppState state = filled_form();
    perform_less_grind_preset(state);
    EXPECT_EQ(state.gold_input, "+10000");
    EXPECT_EQ(state.exp_input, "99");
    EXPECT_EQ(state.level_input, "");
    for (const std::string& text : state.stat_inputs) EXPECT_EQ(text, "");
    EXPECT_TRUE(state.whole_team);  // nobody was selected
    expect_untouched_outside_form(state);
}

TEST(Presets, LessGrindKeepsTheTargetWhenSomeoneIsSelected) {
    AppState state;
    // With rows 1 and 4 selected, the preset must not switch to the whole team or drop the
    // selection.
    state.selected_indices = {1, 4};
    perform_less_grind_preset(state);
    EXPECT_FALSE(state.whole_team);
    EXPECT_EQ(state.selected_indices.size(), 2u);
}

TEST(Presets, TankFillsFiveStatsOverLessGrind) {
    AppState state = filled_form();
    perform_less_grind_preset(state);
    perform_tank_preset(state);
    EXPECT_EQ(state.gold_input, "+10000");
    EXPECT_EQ(state.exp_input, "99");
    // The nine stats by display name: the four the tank preset leaves out stay as empty as less
    // grind made them.
    const std::pair<const char*, const char*> expected[] = {
        {"HP", "250"}, {"STR", ""}, {"MAG", ""},   {"DEF", "99"}, {"FOR", "99"},
        {"DEX", "80"}, {"MAS", ""}, {"SPD", "80"}, {"LCK", ""}};
    for (const auto& [name, text] : expected) EXPECT_EQ(stat(state, name), text) << name;

    // Less grind run again empties the stats the tank preset set, so the two presets do not pile
    // up.
    perform_less_grind_preset(state);
    for (const std::string& text : state.stat_inputs) EXPECT_EQ(text, "");
}

TEST(Presets, ClearFormEmptiesEveryFieldButKeepsTargetAndItems) {
    AppState state = filled_form();
    // Both the whole-team flag and a selection are set, so that clearing is shown to keep each of
    // them.
    state.whole_team = true;
    state.selected_indices = {2};
    perform_clear_form(state);
    EXPECT_EQ(state.gold_input, "");
    EXPECT_EQ(state.level_input, "");
    EXPECT_EQ(state.exp_input, "");
    for (const std::string& text : state.stat_inputs) EXPECT_EQ(text, "");
    EXPECT_TRUE(state.whole_team);
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{2});
    expect_untouched_outside_form(state);
}

}  // namespace
}  // namespace qm
