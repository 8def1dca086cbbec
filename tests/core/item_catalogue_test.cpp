/*
 * Checks the item catalogue from raw CSV text to lookups: split_csv_records turns text into
 * records, parse_item_catalogue keeps qualifying records as named items with ids, find_item looks
 * one up, and load_item_catalogue reads Items.csv from a game folder. Each expected id is 320 plus
 * the record's index, with the heading counting as record 0, and items come back sorted by the
 * bytes of their names.
 */
#include "core/item_catalogue.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/disk_fixtures.h"

namespace qm::test {
namespace {

using Records = std::vector<std::vector<std::string>>;
using Items = std::vector<std::pair<std::string, std::uint64_t>>;  // in catalogue order

// Walks the catalogue in its own order, so comparing with an Items list checks order as well as
// names and ids.
Items items_of(const ItemCatalogue& catalogue) {
    Items items;
    for (const CatalogueItem& item : catalogue) items.emplace_back(item.name, item.id);
    return items;
}

TEST(SplitCsvRecords, FollowsTheQuoteAndLineRules) {
    struct Case {
        const char* text;
        Records records;
    };
    // A lone CR is dropped ("a\rb" gives "ab"). A quote anywhere toggles quoting, so commas and
    // line ends inside quotes stay in the field. A doubled quote inside quotes gives one quote, an
    // unclosed quote runs to the end, and spaces around fields are kept.
    const std::vector<Case> cases = {
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a\rb,c\n", {{"ab", "c"}}},
        {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"", {}},
        {"\n", {{""}}},
        {",\n", {{"", ""}}},
        {"ab\"c,d\"e", {{"abc,de"}}},
        {"\"ab\"c", {{"abc"}}},
        {"\"ab\",x", {{"ab", "x"}}},
        {"\"Hi, there\",restores", {{"Hi, there", "restores"}}},
        {"\"Say \"\"hi\"\"\",Token", {{"Say \"hi\"", "Token"}}},
        {"\"two\nlines\r\n\",x\n", {{"two\nlines\r\n", "x"}}},
        {"\"open to the end,x\ny", {{"open to the end,x\ny"}}},
        {"a\"", {{"a"}}},
        {"\"\"", {}},  // an empty field and record at the end add nothing
        {"\"\"\"\"", {{"\""}}},
        {" a , b ", {{" a ", " b "}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_csv_records(c.text), c.records) << ::testing::PrintToString(c.text);
    }
}

TEST(ParseItemCatalogue, TakesQualifyingRecordsWithIdsFromTheirIndex) {
    const std::string file = "Name,Description\nPotion,restores 10 HP\nTonic,permanent +1 STR\n";
    struct Case {
        const char* name;
        std::string bytes;
        Items items;
    };
    // A record qualifies when its second field contains restores, Token or permanent in that exact
    // case. The blank line in the second case shifts Potion from 321 to 322, and Elixir's last
    // record at index 9 gives 329. Blank names are skipped, tab and no-break space included, while
    // spaces around a kept name stay in it.
    const std::vector<Case> cases = {
        {"plain", file, {{"Potion", 321}, {"Tonic", 322}}},
        {"blank line counts",
         "Name,Description\n\nPotion,restores 10 HP\nTonic,permanent +1 STR\n",
         {{"Potion", 322}, {"Tonic", 323}}},
        {"CR LF",
         "Name,Description\r\nPotion,restores 10 HP\r\nTonic,permanent +1 STR\r\n",
         {{"Potion", 321}, {"Tonic", 322}}},
        {"byte-order mark", "\xEF\xBB\xBF" + file, {{"Potion", 321}, {"Tonic", 322}}},
        {"Empty and blank names skipped",
         "h,h\nEmpty,restores\n  ,restores\n\t\xC2\xA0,Token\n Elixir ,restores\nEmpty ,Token\n",
         {{" Elixir ", 324}, {"Empty ", 325}}},
        {"one field skipped", "h\nPotion\nElixir,Token\n", {{"Elixir", 322}}},
        {"case-sensitive words",
         "h,h\nPotion,Restores 10 HP\nClass Token,Token\nCoin,token\nSeal,a Permanent boost\n",
         {{"Class Token", 322}}},
        {"later record wins",
         "0\n1\n2\n3\n4\nElixir,restores\n6\n7\n8\nElixir,permanent\n",
         {{"Elixir", 329}}},
        {"the last of three records wins among others",
         "A,Token\nB,Token\nA,restores\nC,Token\nA,permanent\n",
         {{"A", 324}, {"B", 321}, {"C", 323}}},
        {"quoted names",
         "\"Hi, there\",restores\n\"Say \"\"hi\"\"\",Token\n",
         {{"Hi, there", 320}, {"Say \"hi\"", 321}}},
        {"only a heading", "Name,Description\n", {}},
        {"empty", "", {}},
        {"no final line feed", "A,restores", {{"A", 320}}},
        {"byte order of names",
         "elixir,Token\nElixir+,Token\nElixir,Token\nZed,Token\n",
         {{"Elixir", 322}, {"Elixir+", 321}, {"Zed", 323}, {"elixir", 320}}},
        {"invalid UTF-8 replaced", "Bad\xFF,restores\n", {{"Bad\xEF\xBF\xBD", 320}}},
        {"fields after the second ignored", "Gem,x,restores\nRing,Token,x\n", {{"Ring", 321}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(items_of(parse_item_catalogue(c.bytes)), c.items) << c.name;
    }
}

TEST(FindItem, FindsAnItemByItsWholeName) {
    const ItemCatalogue catalogue =
        parse_item_catalogue("h,h\nSword,Token\n Elixir ,restores\nPotion,restores\n");
    struct Case {
        const char* name;
        std::optional<std::uint64_t> id;
    };
    // Only the whole, exact name matches: the spaced name is found as written, while the trimmed,
    // lower-case, shorter, empty and longer spellings find nothing.
    const Case cases[] = {{" Elixir ", 322}, {"Potion", 323}, {"Sword", 321}, {"Elixir", {}},
                          {"potion", {}},    {"Pot", {}},     {"", {}},       {"Swords", {}}};
    for (const Case& c : cases) {
        const CatalogueItem* item = find_item(catalogue, c.name);
        // Turns the pointer into an optional id so that a miss compares equal to an empty expected
        // id.
        EXPECT_EQ(item ? std::optional(item->id) : std::nullopt, c.id) << c.name;
        if (item) {
            EXPECT_EQ(item->name, c.name);
        }
    }
    // An empty catalogue gives a null pointer.
    EXPECT_EQ(find_item({}, "Sword"), nullptr);
}

TEST(LoadItemCatalogue, ReadsItemsCsvOfTheGameFolderOrGivesNothing) {
    TempDir game;
    // A game folder without Items.csv gives an empty catalogue.
    EXPECT_TRUE(load_item_catalogue(game.path()).empty());
    // A folder with the file's name cannot be read as the file, and it also gives nothing.
    fs::create_directory(game / "Items.csv");  // a folder of that name
    EXPECT_TRUE(load_item_catalogue(game.path()).empty());
    fs::remove(game / "Items.csv");
    write_bytes(game / "Items.csv", "Name,Description\r\nPotion,restores 10 HP\r\n");
    // The file's bytes go through the same parsing, CR LF line ends included, so Potion on record
    // 1 gets 321.
    EXPECT_EQ(items_of(load_item_catalogue(game.path())), (Items{{"Potion", 321}}));
}

}  // namespace
}  // namespace qm::test
