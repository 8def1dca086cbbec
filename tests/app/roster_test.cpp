// The roster's selection helpers.
#include <gtest/gtest.h>

#include "app/roster.h"

namespace qm {
namespace {

TEST(RosterSelection, SelectAllToggleAndClear) {
    AppState state;
    select_all_rows(state);
    EXPECT_TRUE(state.selected_indices.empty());  // no rows, nothing to select

    state.roster_rows.resize(30);
    state.selected_indices = {40};  // replaced, not merged
    select_all_rows(state);
    EXPECT_EQ(state.selected_indices.size(), 30u);
    EXPECT_EQ(*state.selected_indices.rbegin(), 29u);
    toggle_row(state, 4);
    EXPECT_EQ(state.selected_indices.size(), 29u);
    EXPECT_EQ(state.selected_indices.count(4), 0u);
    toggle_row(state, 4);
    EXPECT_EQ(state.selected_indices.size(), 30u);
    clear_selection(state);
    EXPECT_TRUE(state.selected_indices.empty());
}

}  // namespace
}  // namespace qm
