/*
 * Tests for the save model: the stat name tables, double-to-int64 conversion, reading gold and
 * characters out of a parsed save, character names, the roster and empty slots. Saves are built
 * from the fixture specs through save_sections, save_text and parsed, and two helpers swap one
 * section's lines so each case controls exactly the record under test. Read values and their entry
 * offsets are checked against the same Records the save was built from. Failure cases pin the
 * exact error string, which also shows which check runs first.
 */
#include "core/save_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "support/fixtures.h"

namespace qm {
namespace {

using test::CharacterSpec;
using test::Records;
using test::SaveSpec;
using test::value_line;

// Saturation bounds that out-of-range and infinite doubles must clamp to.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();
constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();

// A save whose Characters section holds exactly the given lines.
SaveDocument with_characters(std::vector<std::string> lines) {
    // The default spec's sections, with index 1 as the Characters section; the other sections stay
    // as the defaults so only the character lines vary.
    auto sections = test::save_sections(SaveSpec{});
    sections[1].lines = std::move(lines);
    return test::parsed(test::save_text(sections));
}

// Replaces the first section's lines, the one gold is read from: a save whose only line there has
// key 1 reports "missing [Game Data] 0".
SaveDocument with_gold_line(std::string line) {
    auto sections = test::save_sections(SaveSpec{});
    sections[0].lines = {std::move(line)};
    return test::parsed(test::save_text(sections));
}

// Where each stat sits in the two orders is the tables' business (the roster test below
// checks the columns); here: both orders name the same nine stats once each, and every name
// finds its own position in each.
TEST(SaveModel, StatNamesFindTheirOwnPositionInBothOrders) {
    // Sets drop duplicates, so a size equal to stat_count shows no name appears twice in the data
    // order.
    const std::set<std::string_view> data(stat_data_order.begin(), stat_data_order.end());
    const std::set<std::string_view> display(stat_display_order.begin(), stat_display_order.end());
    EXPECT_EQ(data.size(), stat_count);
    EXPECT_EQ(data, display);
    for (std::size_t i = 0; i < stat_count; ++i) {
        EXPECT_EQ(stat_data_index(stat_data_order[i]), i) << stat_data_order[i];
        EXPECT_EQ(stat_display_index(stat_display_order[i]), i) << stat_display_order[i];
    }
    // Lookups are exact: lower case, mixed case, empty and a trailing space all fail.
    for (const char* bad : {"hp", "Str", "", "LUCK", "HP "}) {
        EXPECT_FALSE(stat_data_index(bad)) << bad;
        EXPECT_FALSE(stat_display_index(bad)) << bad;
    }
}

// Conversion truncates toward zero (12.75 to 12, -3.5 to -3), maps NaN of either sign to 0 and
// saturates: 2^63 is one past the int64 maximum so it clamps, while -2^63 is exactly the minimum
// and converts as is.
TEST(SaveModel, ConvertsAnyBinary64ToInt64) {
    const struct {
        double value;
        std::int64_t expected;
    } cases[] = {
        {12.75, 12},
        {-3.5, -3},
        {-0.0, 0},
        {0.999, 0},
        {std::nan(""), 0},
        {-std::nan(""), 0},
        {inf, i64_max},
        {-inf, i64_min},
        {1e300, i64_max},
        {-1e300, i64_min},
        {9223372036854775808.0, i64_max},              // 2^63
        {-9223372036854775808.0, i64_min},             // -2^63 is in range
        {9223372036854774784.0, 9223372036854774784},  // largest double below 2^63
        {-9223372036854777856.0, i64_min},             // next double below -2^63
    };
    for (const auto& c : cases) EXPECT_EQ(to_int64(c.value), c.expected) << c.value;
}

// Gold is the second number entry of Game Data 0; the expected bytes are a leading 3 then 12500,
// and the gold entry starts at byte 24 of them.
TEST(SaveModel, ReadsGoldFromTheSecondEntryOfGameDataZero) {
    SaveSpec shape;
    shape.gold = 12500;
    const SaveDocument doc = test::parsed(test::save_text(shape));
    const auto gold = read_gold(doc);
    ASSERT_TRUE(gold.ok()) << gold.error();
    EXPECT_EQ(gold->value, 12500);
    EXPECT_EQ(gold->entry_offset, 24u);
    EXPECT_EQ(gold->bytes, Records().number(3).number(12500).bytes());
}

// The order of checks shows in the messages: a missing key 0 first, then hex decoding (odd length
// before a bad character), then fewer than two entries, then a text entry where gold should be a
// number.
TEST(SaveModel, ReportsUnreadableGold) {
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"1=\"00\"", "missing [Game Data] 0"},
        {value_line("0", "ABC"), "odd-length hex"},
        {value_line("0", "0Z"), "unexpected hex character"},
        {value_line("0", Records().number(5).hex()), "Game Data 0 is too short"},
        {value_line("0", Records().hex()), "Game Data 0 is too short"},
        {value_line("0", Records().number(5).text("12500").hex()), "Gold value is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto gold = read_gold(with_gold_line(c.line));
        ASSERT_FALSE(gold.ok());
        EXPECT_EQ(gold.error(), c.error);
    }
}

// Besides the values, each read field carries the offset of the entry it came from, which an edit
// needs in order to write back in place.
TEST(SaveModel, ReadsACharacterWithTheOffsetOfEveryValue) {
    CharacterSpec shape;
    shape.stats = {31, 12.75, -3.5, 4, 5, 6, 7, 8, 9};
    shape.level = 12;
    shape.info_middle = 77;
    shape.exp = 55;
    shape.class_name = "Paladin";
    const SaveDocument doc =
        with_characters({value_line("0", test::character_records(shape).hex())});
    const auto record = read_character(doc, 0);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ(record->class_name, "Paladin");
    EXPECT_EQ(record->bytes, test::character_records(shape).bytes());

    // Each offset points at the entry that holds the value.
    const auto entries = parse_records(record->bytes);
    // Returns NaN when no number entry starts at the offset; NaN equals nothing, so a wrong offset
    // fails the comparison below.
    const auto at = [&](const NumberAt& n) {
        for (const auto& e : entries)
            if (e.offset == n.entry_offset && e.kind == RecordEntry::Kind::number) return e.number;
        return std::nan("");
    };
    // Stats come back in data order, the order of shape.stats.
    for (std::size_t i = 0; i < stat_count; ++i) {
        EXPECT_EQ(record->stats[i].value, shape.stats[i]) << i;
        EXPECT_EQ(at(record->stats[i]), shape.stats[i]) << i;
    }
    EXPECT_EQ(at(record->level), 12);
    EXPECT_EQ(at(record->info_middle), 77);
    EXPECT_EQ(at(record->exp), 55);
    EXPECT_EQ(record->level.value, 12);
    EXPECT_EQ(record->exp.value, 55);
}

// The "stats" and "info" markers may stand in either order. Level is the first number after
// "info", and the class is read only if a text entry follows the three info numbers, otherwise it
// is empty. The first marker of each kind wins, a marker must match exactly ("Stats" and "stats "
// are skipped), and Latin-1 class bytes come back unchanged.
TEST(SaveModel, FindsMarkersWhereverTheyAreAndReadsTheClassOnlyFromATextEntry) {
    const struct {
        const char* name;
        Records records;
        std::string class_name;
        double level;
    } cases[] = {
        {"info before stats",
         Records().text("info").number(3).number(0).number(9).text("Mage").text("stats").repeat(1,
                                                                                                9),
         "Mage", 3},
        {"nothing after the three info numbers",
         Records().text("stats").repeat(1, 9).text("info").number(4).number(0).number(9), "", 4},
        {"a number where the class would be",
         Records().text("stats").repeat(1, 9).text("info").number(5).number(0).number(9).number(1),
         "", 5},
        {"the first of two markers counts",
         Records()
             .text("stats")
             .repeat(1, 9)
             .text("info")
             .number(6)
             .number(0)
             .number(9)
             .text("Sage")
             .text("info")
             .number(7)
             .number(0)
             .number(0)
             .text("Other"),
         "Sage", 6},
        {"Latin-1 class",
         Records().text("stats").repeat(1, 9).text("info").repeat(2, 3).text("Palad\xEDn"),
         "Palad\xEDn", 2},
        {"a marker text is matched exactly",
         Records().text("Stats").text("stats ").text("stats").repeat(1, 9).text("info").repeat(8,
                                                                                               3),
         "", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = read_character(with_characters({value_line("0", c.records.hex())}), 0);
        ASSERT_TRUE(record.ok()) << record.error();
        EXPECT_EQ(record->class_name, c.class_name);
        EXPECT_EQ(record->level.value, c.level);
    }
}

// Checks run in this order: the value line, the hex, both markers (stats before info), then the
// numbers after stats, then those after info. So eight stats give "missing token", and a text
// after "info" goes unreported while stats are short.
TEST(SaveModel, ReportsUnreadableCharacters) {
    const struct {
        const char* name;
        std::string line;
        std::string error;
    } cases[] = {
        {"no value line", value_line("1", Records().hex()), "missing [Characters] 0"},
        {"bad hex", value_line("0", "A"), "odd-length hex"},
        {"no markers", value_line("0", Records().repeat(1, 20).hex()), "missing 'stats'"},
        {"no stats marker", value_line("0", Records().text("info").repeat(1, 4).hex()),
         "missing 'stats'"},
        {"no info marker", value_line("0", Records().text("stats").repeat(1, 9).hex()),
         "missing 'info'"},
        {"markers are found before their numbers are checked",
         value_line("0", Records().text("stats").repeat(1, 3).hex()), "missing 'info'"},
        {"eight stats",
         value_line("0", Records().text("info").repeat(1, 3).text("stats").repeat(1, 8).hex()),
         "missing token"},
        {"a text among the stats",
         value_line("0", Records()
                             .text("stats")
                             .repeat(1, 4)
                             .text("x")
                             .repeat(1, 4)
                             .text("info")
                             .repeat(1, 3)
                             .hex()),
         "not a number"},
        {"stats are checked before info",
         value_line("0", Records().text("info").text("x").text("stats").repeat(1, 5).hex()),
         "missing token"},
        {"two numbers after info",
         value_line("0", Records().text("stats").repeat(1, 9).text("info").repeat(1, 2).hex()),
         "missing token"},
        {"a text as the middle info number",
         value_line(
             "0",
             Records().text("stats").repeat(1, 9).text("info").number(1).text("m").number(1).hex()),
         "not a number"},
        {"the entries end at a cut-off text",
         value_line("0", Records().text("stats").repeat(1, 5).raw({1, 0, 0, 0, 50, 0, 0, 0}).hex()),
         "missing 'info'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveDocument doc = with_characters({c.line});
        const auto record = read_character(doc, 0);
        ASSERT_FALSE(record.ok());
        EXPECT_EQ(record.error(), c.error);
        // A failed read leaves the document's overrides empty.
        EXPECT_TRUE(doc.overrides.empty());
    }
    // The message names the index asked for, here 12 in an empty Characters section.
    EXPECT_EQ(read_character(with_characters({}), 12).error(), "missing [Characters] 12");
}

// Indices 0 to 29 have fixed names; from 30 on the name is "#" followed by the index.
TEST(SaveModel, NamesCharactersByIndex) {
    const struct {
        std::size_t index;
        const char* name;
    } cases[] = {{0, "Irving"},  {1, "Garrick"}, {9, "Sloane"},      {10, "Corvan"},
                 {19, "Iris"},   {20, "Faust"},  {23, "Thae'Lanel"}, {28, "Liberty"},
                 {29, "Helena"}, {30, "#30"},    {31, "#31"},        {1000, "#1000"}};
    for (const auto& c : cases) EXPECT_EQ(character_name(c.index), c.name);
}

// 31 characters, so the last row falls past the named ones.
TEST(SaveModel, BuildsOneRowPerCharacterInDisplayOrder) {
    SaveSpec shape;
    shape.gold = 2.5;
    shape.characters.resize(31);
    for (std::size_t i = 0; i < shape.characters.size(); ++i) {
        auto& c = shape.characters[i];
        // Data order HP STR SPD DEF DEX MAG FOR MAS LCK, each value naming its column.
        c.stats = {100, 200, 300, 400, 500, 600, 700, 800, 900};
        // HP is offset by the index, so row 29 showing 129 proves rows follow character order.
        c.stats[0] += static_cast<double>(i);
        c.level = 1 + static_cast<double>(i);
        // 99.9 truncates to 99 in the row.
        c.exp = 99.9;
        c.class_name = i == 2 ? "Palad\xEDn" : "Knight";
    }
    // STR keeps display column 1, and -3.5 truncates to -3 there.
    shape.characters[4].stats[1] = -3.5;
    // A missing class entry shows as an empty class name.
    shape.characters[5].class_name.reset();
    const Roster roster = build_roster(test::parsed(test::save_text(shape)));
    EXPECT_FALSE(roster.failure);
    EXPECT_EQ(roster.gold, 2.5);
    ASSERT_EQ(roster.rows.size(), 31u);
    const std::array<std::int64_t, 9> display = {100, 200, 600, 400, 700, 500, 800, 300, 900};
    EXPECT_EQ(roster.rows[0].stats, display);
    EXPECT_EQ(roster.rows[0].name, "Irving");
    EXPECT_EQ(roster.rows[0].class_name, "Knight");
    EXPECT_EQ(roster.rows[0].level, 1);
    EXPECT_EQ(roster.rows[0].exp, 99);
    // The Latin-1 byte 0xED becomes the two-byte UTF-8 sequence C3 AD in the row.
    EXPECT_EQ(roster.rows[2].class_name, "Palad\xC3\xADn");  // shown as UTF-8
    EXPECT_EQ(roster.rows[4].stats[1], -3);
    EXPECT_EQ(roster.rows[5].class_name, "");
    EXPECT_EQ(roster.rows[29].name, "Helena");
    EXPECT_EQ(roster.rows[29].stats[0], 129);
    EXPECT_EQ(roster.rows[30].name, "#30");
    EXPECT_EQ(roster.rows[30].level, 31);
}

// The roster reads keys 0, 1, 2 and so on, keeps the rows read before a failure, records the
// failing index and message, and still reads gold (12500 in the default spec). Key "00" is not key
// 1, so index 1 counts as missing.
TEST(SaveModel, StopsTheRosterAtTheFirstBadCharacter) {
    const std::string good = test::character_records({}).hex();
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::size_t index;
        std::string message;
    } cases[] = {
        {"keys 0, 1 and 5",
         {value_line("0", good), value_line("1", good), value_line("5", good)},
         2,
         "missing [Characters] 2"},
        {"character 3 without stats",
         {value_line("0", good), value_line("1", good), value_line("2", good),
          value_line("3", Records().text("info").repeat(1, 3).hex()), value_line("4", good)},
         3,
         "missing 'stats'"},
        {"keys that are not indices still count",
         {value_line("0", good), value_line("00", good)},
         1,
         "missing [Characters] 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Roster roster = build_roster(with_characters(c.lines));
        ASSERT_TRUE(roster.failure);
        EXPECT_EQ(roster.failure->index, c.index);
        EXPECT_EQ(roster.failure->message, c.message);
        EXPECT_EQ(roster.rows.size(), c.index);
        EXPECT_EQ(roster.gold, 12500);
    }
}

TEST(SaveModel, CountsUnreadableGoldAsZero) {
    // Unreadable gold is not a roster failure: gold becomes 0 and the default spec's three
    // characters are still listed.
    const Roster roster = build_roster(with_gold_line(value_line("0", "XY")));
    EXPECT_FALSE(roster.failure);
    EXPECT_EQ(roster.rows.size(), 3u);
    EXPECT_EQ(roster.gold, 0);
}

// A slot is an entry whose number is exactly zero, -0.0 included; NaN, 1e-300 and text entries are
// not. Positions count the text entry too: 3 and 6 follow the text at 2. With 600 zeros only
// positions 0 to 499 are offered, and a zero at position 500 is never offered.
TEST(SaveModel, OffersEmptySlotsAmongTheFirst500NumberEntriesOnly) {
    const auto slots_of = [](const Records& r) { return empty_slots(parse_records(r.bytes())); };
    const auto all = slots_of(Records().repeat(0, 600));
    ASSERT_EQ(all.size(), 500u);
    EXPECT_EQ(all.front(), 0u);
    EXPECT_EQ(all.back(), 499u);

    EXPECT_EQ(slots_of(Records()
                           .number(320)
                           .number(-0.0)
                           .text("")
                           .number(0)
                           .number(std::nan(""))
                           .number(1e-300)
                           .number(0)),
              (std::vector<std::size_t>{1, 3, 6}));
    EXPECT_EQ(slots_of(Records().repeat(5, 499).number(0).number(0)),
              std::vector<std::size_t>{499});
    // No entries give no slots.
    EXPECT_TRUE(slots_of(Records()).empty());
}

}  // namespace
}  // namespace qm
