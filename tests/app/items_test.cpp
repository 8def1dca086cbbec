/*
 * Tests the item queue and the game-folder actions of the app state. parse_quantity turns typed
 * text into an optional unsigned count. perform_add_item checks the chosen name against
 * item_catalogue before it checks the quantity, then appends a row to pending_items, and
 * perform_remove_item drops a row by its index. make_initial_state and choose_game_folder set
 * game_dir from the environment or a picker and read item_catalogue again from that folder's
 * Items.csv. Failures are reported through state.popup, or the in-window chooser opens when no
 * picker exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/chooser.h"
#include "app/initial_state.h"
#include "app/items.h"
#include "core/paths.h"
#include "support/app_fixtures.h"

namespace qm {
namespace {

// One catalogue name is padded with spaces, so the tests can show that names are matched and
// stored exactly as written, padding included.
AppState state_with_catalogue() {
    AppState state;
    state.item_catalogue = {{" Elixir ", 400}, {"Potion", 321}, {"Sword", 330}};
    return state;
}

// Renders each queued row as "quantity name id", so one vector comparison checks order, separate
// rows and ids; for example, 99 of " Elixir " with id 400 becomes "99  Elixir  400", with doubled
// spaces.
std::vector<std::string> rows(const AppState& state) {
    std::vector<std::string> out;
    for (const ItemAddition& item : state.pending_items) {
        out.push_back(std::to_string(item.quantity) + " " + item.item_name + " " +
                      std::to_string(item.item_id));
    }
    return out;
}

// parse_quantity only reads the number and does not check its range: "0" and "100" parse here, and
// the 1–99 limit is applied later by perform_add_item.
TEST(ItemActions, QuantityTextsAreReadAsUnsignedDecimals) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    // The two 20-digit cases mark the 64-bit edge: the largest unsigned 64-bit value parses, and
    // one more is refused rather than wrapping to zero.
    const Case cases[] = {
        {"1", 1},
        {"99", 99},
        {"+7", 7},
        {"007", 7},
        {" 12 ", 12},
        {"\xC2\xA0"
         "12\xE3\x80\x80",
         12},  // no-break space, ideographic space
        {"0", 0},
        {"100", 100},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},  // does not fit 64 bits
        {"99999999999999999999", std::nullopt},
        {"-5", std::nullopt},
        {"2.5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"++5", std::nullopt},
        {"+-5", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // Arabic-Indic digit three
    };
    for (const Case& c : cases) {
        // The quoted text in the message shows which case failed, including the whitespace-only
        // ones.
        EXPECT_EQ(parse_quantity(c.text), c.value) << "'" << c.text << "'";
    }
}

// With no item chosen and the quantity "abc", the popup is about the item, which shows that the
// item is checked before the quantity.
TEST(ItemActions, AddRefusesMissingItemFirstThenBadQuantity) {
    AppState state = state_with_catalogue();
    state.quantity_input = "abc";
    perform_add_item(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Items");
    EXPECT_EQ(state.popup->body, "Choose an item from the list.");

    // A prefix of a catalogue name is not a match: the name must equal an entry exactly.
    state.item_choice = "Potio";  // not an exact catalogue name
    state.quantity_input = "1";
    state.popup.reset();
    perform_add_item(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Items");

    state.item_choice = "Potion";
    // Values out of range, a negative, a fraction, an empty text and an overflowing text all give
    // the same Quantity popup.
    for (const char* quantity : {"0", "100", "-5", "2.5", "", "12345678901234567890"}) {
        state.popup.reset();
        state.quantity_input = quantity;
        perform_add_item(state);
        ASSERT_TRUE(state.popup) << quantity;
        EXPECT_EQ(state.popup->title, "Quantity");
        EXPECT_EQ(state.popup->body, "Quantity must be 1\u201399.");
    }
    // Refused adds queue nothing and leave both fields as typed, so the player can correct them.
    EXPECT_TRUE(state.pending_items.empty());
    EXPECT_EQ(state.item_choice, "Potion");
    EXPECT_EQ(state.quantity_input, "12345678901234567890");
}

// Each add appends a new row in order, with no popup; the inputs are not cleared after a
// successful add.
TEST(ItemActions, AddAppendsRowsAndRemoveTakesOneOut) {
    AppState state = state_with_catalogue();
    state.item_choice = "Potion";
    state.quantity_input = "3";
    perform_add_item(state);
    state.quantity_input = " +2 ";
    perform_add_item(state);  // same item again: a second row, never merged
    state.item_choice = " Elixir ";
    state.quantity_input = "99";
    perform_add_item(state);
    EXPECT_FALSE(state.popup);
    EXPECT_EQ(rows(state),
              (std::vector<std::string>{"3 Potion 321", "2 Potion 321", "99  Elixir  400"}));
    EXPECT_EQ(state.item_choice, " Elixir ");  // the fields keep their texts
    EXPECT_EQ(state.quantity_input, "99");

    // Index 3 equals the row count, so it is out of range and is ignored without a popup.
    perform_remove_item(state, 3);  // out of range: nothing happens
    EXPECT_EQ(state.pending_items.size(), 3u);
    // Removing index 1 shifts the later rows down, so the next removal at index 1 takes the Elixir
    // row.
    perform_remove_item(state, 1);
    EXPECT_EQ(rows(state), (std::vector<std::string>{"3 Potion 321", "99  Elixir  400"}));
    perform_remove_item(state, 1);
    perform_remove_item(state, 0);
    EXPECT_TRUE(state.pending_items.empty());
}

// Items without Steam: the game folder from --game (through the environment) or from the
// "Game folder…" picker; the catalogue is read again from there.
TEST(GameFolder, ComesFromTheEnvironmentOrThePicker) {
    // One folder holds an Items.csv and the other only an unrelated file, to cover both a usable
    // and an unusable game folder.
    test::TempDir dir;
    dir.write("game/Items.csv", "Name,Description\nPotion,restores 10 HP\nSword,a blade\n");
    dir.write("empty/readme.txt", "no table here");
    auto picker = std::make_shared<test::FakePicker>();
    Environment env = test::fake_environment(picker);
    // make_initial_state asks the environment for the game folder and reads the catalogue from it
    // at start-up.
    env.find_game_folder = [&dir] { return std::optional(dir.path() / "game"); };
    AppState state = make_initial_state(dir.path(), dir.path() / "backups", env);
    EXPECT_EQ(state.game_dir, dir.path() / "game");
    ASSERT_EQ(state.item_catalogue.size(), 1u);
    EXPECT_EQ(state.item_catalogue.at(0).name, "Potion");
    EXPECT_EQ(state.item_catalogue.at(0).id, 321u);

    // A folder without a usable table: the catalogue empties and the message says why.
    picker->answer.path = dir.path() / "empty";
    // The folder picker opens at the current game_dir, as the first recorded call shows.
    choose_game_folder(state);
    EXPECT_EQ(picker->calls.at(0), std::make_pair(PickerKind::folder, dir.path() / "game"));
    EXPECT_EQ(state.game_dir, dir.path() / "empty");
    // An unusable folder is still taken as game_dir, but the catalogue is emptied and the popup
    // names the file it looked for.
    EXPECT_TRUE(state.item_catalogue.empty());
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Game folder");
    EXPECT_EQ(state.popup->body, "No usable item table in " +
                                     path_text(dir.path() / "empty" / "Items.csv") +
                                     ".\nChoose the game's install folder, the one that holds "
                                     "Items.csv.");

    // Cancelled: nothing changes.
    picker->answer.path.reset();
    // An answer with no path means the picker was cancelled, so game_dir keeps its last value.
    choose_game_folder(state);
    EXPECT_EQ(state.game_dir, dir.path() / "empty");

    // The popup is cleared first so that the check below proves a usable folder raises none.
    state.popup.reset();
    picker->answer.path = dir.path() / "game";
    choose_game_folder(state);
    EXPECT_EQ(state.item_catalogue.size(), 1u);
    EXPECT_FALSE(state.popup);

    // Without any game folder the picker starts at its own default.
    AppState bare = test::started_state(dir.path(), picker);
    EXPECT_FALSE(bare.game_dir);
    EXPECT_TRUE(bare.item_catalogue.empty());
    choose_game_folder(bare);
    // With game_dir unset, the picker is started with an empty path.
    EXPECT_EQ(picker->calls.back().second, std::filesystem::path());
    EXPECT_EQ(bare.item_catalogue.size(), 1u);
}

// Without a picker (no GTK) the chooser inside the window opens for the game's folder; the
// catalogue stays as it was until a folder is chosen there.
TEST(GameFolder, WithoutAPickerTheChooserOpensForTheGameFolder) {
    test::TempDir dir;
    auto picker = std::make_shared<test::FakePicker>();
    // Setting an unavailable reason makes the picker report that it cannot open.
    // choose_game_folder then opens the in-window chooser instead of raising a popup.
    picker->answer.unavailable = "no GTK";
    AppState state = test::started_state(dir.path(), picker);
    choose_game_folder(state);
    EXPECT_FALSE(state.game_dir);
    EXPECT_FALSE(state.popup);
    ASSERT_TRUE(state.chooser);
    EXPECT_EQ(state.chooser->purpose, ChooserPurpose::game_folder);
}

}  // namespace
}  // namespace qm
