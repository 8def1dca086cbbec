/*
 * Tests how a ChangeSet of gold, character and storage edits is applied to a parsed save document
 * and reported as change lines. `apply` builds a fresh document from a SaveSpec through the
 * fixtures and runs `apply_change_set`, which edits the document in place. It keeps both the
 * document and the result, so each test can read values back with `read_gold`, `read_character` or
 * `read_blob` and check which overrides were recorded. The number helpers `parse_stat_number`,
 * `format_whole` and `format_change_value` are checked on their own first, because the clamping
 * and reporting cases below depend on how they parse and print.
 */
#include "core/change_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/paths.h"
#include "core/save_model.h"
#include "core/value_blob.h"
#include "os/errors.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using test::CharacterSpec;
using test::Records;
using test::SaveSpec;
using Mode = AmountEdit::Mode;
using Lines = std::vector<std::string>;

// Edge values fed to the parser, the formatters and the clamps below.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");
// Extreme amounts show that adds and sets end at the bounds: i64_max set gives the maximum and
// i64_min added gives zero.
constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();
constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();

// Applies `changes` to a fresh document of `shape`; the document is kept for inspection.
struct Applied {
    // Kept so a test can inspect `overrides` and read values back after the edits.
    SaveDocument doc;
    // Starts as an empty success, so Applied can be built from the document alone before the real
    // result is assigned.
    Result<Lines> lines = Lines{};
};
Applied apply(const SaveSpec& shape, const ChangeSet& changes) {
    // Renders the spec to save text and parses it, so every call starts from its own unedited
    // document.
    Applied a{test::parsed(test::save_text(shape))};
    // Edits `a.doc` in place and stores either the change lines or the error message.
    a.lines = apply_change_set(changes, a.doc);
    return a;
}

// Builds a ChangeSet whose only content is one edit stored under the given character index.
ChangeSet character_change(std::size_t index, CharacterEdit edit) {
    ChangeSet changes;
    changes.character_edits[index] = std::move(edit);
    return changes;
}

// Compares the raw bytes, so NaN matches NaN and -0.0 differs from 0.0, which EXPECT_EQ on doubles
// cannot tell apart.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A default ChangeSet is empty. Any gold edit (even a default AmountEdit), any character entry
// (even an empty edit) or any item addition makes it non-empty.
TEST(ChangeSet, IsEmptyOnlyWithoutGoldCharactersAndItems) {
    ChangeSet changes;
    EXPECT_TRUE(is_empty(changes));
    changes.gold = AmountEdit{};
    EXPECT_FALSE(is_empty(changes));
    EXPECT_FALSE(is_empty(character_change(0, {})));
    ChangeSet items;
    items.item_additions.push_back({"Sword", 320, 1});
    EXPECT_FALSE(is_empty(items));
}

// Decimal, exponent and infinity forms are accepted, and one extra leading '+' may precede the
// sign ('++10', '+-5'). Doubled or reversed signs, spaces, commas, hex, NaN in any spelling,
// incomplete exponents and overflow such as '1e400' are rejected.
TEST(ChangeSet, ParsesStatNumbersInDecimalNotation) {
    const struct {
        const char* input;
        std::optional<double> value;
    } cases[] = {
        {"40", 40},
        {"+10", 10},
        {"-5", -5},
        {"++10", 10},
        {"+-5", -5},
        {"12.5", 12.5},
        {"1e2", 100},
        {"-1.5E-1", -0.15},
        {".5", 0.5},
        {"5.", 5},
        {"inf", inf},
        {"+INF", inf},
        {"-Infinity", -inf},
        {"-0", -0.0},
        {"007", 7},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+++", std::nullopt},
        {"x5", std::nullopt},
        {"5x", std::nullopt},
        {"--5", std::nullopt},
        {"-+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"0x1p3", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"+nan", std::nullopt},
        {"-nan", std::nullopt},
        {"nan(1)", std::nullopt},
        {"1e400", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"infinit", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = parse_stat_number(c.input);
        // Fatal, so the value check never dereferences an empty optional.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            // The bit comparison makes the '-0' case demand a negative zero, not just zero.
            EXPECT_TRUE(same_bits(*value, *c.value)) << *value;
        }
    }
}

// Ties go to the even neighbour (2.5 gives 2, 3.5 gives 4), a negative result that rounds to zero
// prints as plain "0", and large values print every integer digit with no exponent.
TEST(ChangeSet, FormatsWholeNumbersRoundingHalfToEven) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {12500, "12500"},
        {9999999, "9999999"},
        {2.5, "2"},
        {3.5, "4"},
        {-2.5, "-2"},
        {12.75, "13"},
        {-3.4, "-3"},
        {-0.0, "0"},
        {-0.4, "0"},
        {0.5, "0"},
        {nan, "NaN"},
        {inf, "inf"},
        {-inf, "-inf"},
        {9007199254740993.0, "9007199254740992"},        // not representable: the double is 2^53
        {1152921504606846976.0, "1152921504606846976"},  // 2^60, digits exact
        {-1e20, "-100000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_whole(c.value), c.text) << c.value;
    // 1e300 is written out in full as 301 digits, and its leading digits are the double's exact
    // value rather than a 1 followed by zeros.
    const std::string huge = format_whole(1e300);
    EXPECT_EQ(huge.size(), 301u);
    EXPECT_TRUE(huge.starts_with("10000000000000000525")) << huge;  // the double's exact value
}

// A change line never hides a change: fractions show in the shortest decimal that reads back
// as the same binary64.
TEST(ChangeSet, ChangeValuesShowFractionsInShortestPlainDecimal) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12, "12"},
        {12.4, "12.4"},
        {1.5, "1.5"},
        {2.5, "2.5"},
        {-0.4, "-0.4"},
        {0.1, "0.1"},
        {1e-7, "0.0000001"},
        {99.99, "99.99"},
        {0.30000000000000004, "0.30000000000000004"},
        {-0.0, "0"},
        {nan, "NaN"},
        {inf, "inf"},
        {1e20, "100000000000000000000"},
    };
    // The shortest round-trip form is used, so 0.30000000000000004 keeps all its digits while 0.1
    // stays short.
    for (const auto& c : cases) EXPECT_EQ(format_change_value(c.value), c.text) << c.value;
    // Plain notation never switches to an exponent: 5e-324 becomes "0." followed by 323 zeros and
    // a 5, 326 characters in all.
    const std::string tiny = format_change_value(5e-324);  // the smallest positive binary64
    EXPECT_EQ(tiny.size(), 326u);
    EXPECT_TRUE(tiny.starts_with("0.000") && tiny.ends_with("05")) << tiny;
}

TEST(ChangeSet, SetsOrAddsGoldWithinZeroToNineMillion) {
    const struct {
        double current;
        Mode mode;
        std::int64_t amount;
        std::string line;  // "" when nothing changes
        double stored;
    } cases[] = {
        {500, Mode::add, 9999999, "Gold: 500 \xE2\x86\x92 9999999", 9999999},
        {500, Mode::add, -1000, "Gold: 500 \xE2\x86\x92 0", 0},
        {500, Mode::set, 500, "", 500},
        {500, Mode::add, 0, "", 500},
        {500, Mode::set, 12500, "Gold: 500 \xE2\x86\x92 12500", 12500},
        {12.5, Mode::add, 0, "", 12.5},
        {500, Mode::set, i64_max, "Gold: 500 \xE2\x86\x92 9999999", 9999999},
        {500, Mode::add, i64_min, "Gold: 500 \xE2\x86\x92 0", 0},
        {-0.0, Mode::set, 0, "", -0.0},
        {-7, Mode::add, 2, "Gold: -7 \xE2\x86\x92 0", 0},
        {inf, Mode::add, 5, "Gold: inf \xE2\x86\x92 9999999", 9999999},
        {1e22, Mode::set, 3, "Gold: 10000000000000000000000 \xE2\x86\x92 3", 3},
        {nan, Mode::add, 5, "", nan},
        {nan, Mode::set, 100, "Gold: NaN \xE2\x86\x92 100", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " " + std::to_string(c.amount));
        SaveSpec shape;
        shape.gold = c.current;
        ChangeSet changes;
        changes.gold = AmountEdit{c.mode, c.amount};
        Applied a = apply(shape, changes);
        ASSERT_TRUE(a.lines.ok()) << a.lines.error();
        // An unchanged value yields no line at all, not an empty one.
        EXPECT_EQ(*a.lines, c.line.empty() ? Lines{} : Lines{c.line});
        const auto gold = read_gold(a.doc);
        ASSERT_TRUE(gold.ok());
        EXPECT_TRUE(same_bits(gold->value, c.stored)) << gold->value;
        // An override is recorded exactly when a line is reported, so no-op edits leave the
        // document as parsed.
        EXPECT_EQ(a.doc.overrides.empty(), c.line.empty());
    }
}

// The Characters entry is not hex and Storage is empty, so success shows that a gold-only set
// never parses either section.
TEST(ChangeSet, AGoldOnlyChangeReadsNeitherCharactersNorStorage) {
    SaveDocument doc = test::parsed(test::save_text(
        {{"Characters", {"0=\"not hex\""}},
         {"Storage", {}},
         {"Game Data", {test::value_line("0", Records().number(0).number(500).hex())}}}));
    ChangeSet changes;
    changes.gold = AmountEdit{Mode::add, 1};
    const auto lines = apply_change_set(changes, doc);
    ASSERT_TRUE(lines.ok()) << lines.error();
    // The gold value is the second number in Game Data 0 here, so the line starts from 500.
    EXPECT_EQ(*lines, Lines{"Gold: 500 \xE2\x86\x92 501"});
}

// A bare number sets the stat and a signed one adds to it ('+-5' subtracts 5). The result is
// clamped to 0..250 for HP and 0..99 for the other stats tried. The clamp applies even with '+0',
// so 1e22 becomes 99. A result equal to the current value reports nothing.
TEST(ChangeSet, AppliesOneStatEditWithClampAndReportsTheChange) {
    // Character 0 (Irving, Knight) has HP 20, STR 10, SPD 8 and LCK 6 unless the case says
    // otherwise.
    const struct {
        const char* stat;
        const char* input;
        double current;
        std::string change;  // "" when nothing changes
        double stored;
    } cases[] = {
        {"STR", "+10", 10,
         "STR 10\xE2\x86\x92"
         "20",
         20},
        {"STR", "-5", 10,
         "STR 10\xE2\x86\x92"
         "5",
         5},
        {"STR", "40", 10,
         "STR 10\xE2\x86\x92"
         "40",
         40},
        {"STR", "+-5", 10,
         "STR 10\xE2\x86\x92"
         "5",
         5},
        {"STR", "-5", 3,
         "STR 3\xE2\x86\x92"
         "0",
         0},
        {"STR", "300", 10,
         "STR 10\xE2\x86\x92"
         "99",
         99},
        {"HP", "300", 20,
         "HP 20\xE2\x86\x92"
         "250",
         250},
        {"HP", "1e2", 20,
         "HP 20\xE2\x86\x92"
         "100",
         100},
        {"STR", "1e2", 10,
         "STR 10\xE2\x86\x92"
         "99",
         99},
        {"STR", "12.5", 10,
         "STR 10\xE2\x86\x92"
         "12.5",
         12.5},
        {"STR", "1.5", 12,
         "STR 12\xE2\x86\x92"
         "1.5",
         1.5},
        {"STR", "+0.4", 12,
         "STR 12\xE2\x86\x92"
         "12.4",
         12.4},
        {"STR", "+1", 12.25,
         "STR 12.25\xE2\x86\x92"
         "13.25",
         13.25},
        {"STR", "inf", 10,
         "STR 10\xE2\x86\x92"
         "99",
         99},
        {"STR", "-inf", 10,
         "STR 10\xE2\x86\x92"
         "0",
         0},
        {"STR", "+inf", 10,
         "STR 10\xE2\x86\x92"
         "99",
         99},
        {"STR", "10", 10, "", 10},
        {"STR", "+0", 10, "", 10},
        {"STR", "-0", 0, "", 0},
        {"STR", "0", -0.0, "", -0.0},
        {"STR", "+5", 200,
         "STR 200\xE2\x86\x92"
         "99",
         99},
        {"SPD", "-1", 8,
         "SPD 8\xE2\x86\x92"
         "7",
         7},
        {"LCK", "99", 6,
         "LCK 6\xE2\x86\x92"
         "99",
         99},
        // Values already odd in the save.
        {"STR", "+1", nan, "", nan},
        {"STR", "-1", nan, "", nan},
        {"STR", "5", nan,
         "STR NaN\xE2\x86\x92"
         "5",
         5},
        {"STR", "-inf", inf, "", inf},
        {"STR", "+1", inf,
         "STR inf\xE2\x86\x92"
         "99",
         99},
        {"STR", "+1", -inf,
         "STR -inf\xE2\x86\x92"
         "0",
         0},
        {"STR", "+0", 1e22,
         "STR 10000000000000000000000\xE2\x86\x92"
         "99",
         99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stat) + " " + c.input + " on " + std::to_string(c.current));
        SaveSpec shape;
        // Dereferenced without a check because every stat name in the table is a known one.
        const std::size_t data = *stat_data_index(c.stat);
        // Only the tested stat is seeded; the rest keep the spec defaults so the loop below can
        // compare against them.
        shape.characters[0].stats[data] = c.current;
        CharacterEdit edit;
        edit.stat_edits.push_back({c.stat, c.input});
        Applied a = apply(shape, character_change(0, edit));
        ASSERT_TRUE(a.lines.ok()) << a.lines.error();
        const std::string& change = c.change;
        // The line is prefixed with the character's name and class from the default spec.
        EXPECT_EQ(*a.lines, change.empty() ? Lines{} : Lines{"Irving (Knight): " + change});
        const auto record = read_character(a.doc, 0);
        ASSERT_TRUE(record.ok());
        EXPECT_TRUE(same_bits(record->stats[data].value, c.stored)) << record->stats[data].value;
        // No other value of the character moved.
        for (std::size_t i = 0; i < stat_count; ++i)
            if (i != data) {
                EXPECT_EQ(record->stats[i].value, shape.characters[0].stats[i]) << i;
            }
        // Level lives in the same record, so it is checked to show that a stat write does not
        // disturb it.
        EXPECT_EQ(record->level.value, shape.characters[0].level);
        // As with gold, an override exists only when a change was reported.
        EXPECT_EQ(a.doc.overrides.empty(), change.empty());
    }
}

// Level is clamped to 1..30 and EXP to 0..99 with the same set/add rules as stats. Setting level 0
// gives 1, 12 minus 20 gives 1, and a current 40 becomes 30 even with an add of 0.
TEST(ChangeSet, SetsOrAddsLevelAndExpWithinTheirBounds) {
    const struct {
        bool level;  // else EXP
        double current;
        AmountEdit edit;
        std::string change;
        double stored;
    } cases[] = {
        {true,
         12,
         {Mode::add, 40},
         "Lv 12\xE2\x86\x92"
         "30",
         30},
        {true,
         12,
         {Mode::set, 0},
         "Lv 12\xE2\x86\x92"
         "1",
         1},
        {true,
         12,
         {Mode::add, -20},
         "Lv 12\xE2\x86\x92"
         "1",
         1},
        {true, 12, {Mode::set, 12}, "", 12},
        {true, 30, {Mode::add, 1}, "", 30},
        {true,
         40,
         {Mode::add, 0},
         "Lv 40\xE2\x86\x92"
         "30",
         30},
        {true, nan, {Mode::add, 1}, "", nan},
        {true,
         nan,
         {Mode::set, 7},
         "Lv NaN\xE2\x86\x92"
         "7",
         7},
        {false,
         42,
         {Mode::add, 100},
         "EXP 42\xE2\x86\x92"
         "99",
         99},
        {false,
         42,
         {Mode::add, -50},
         "EXP 42\xE2\x86\x92"
         "0",
         0},
        {false,
         42,
         {Mode::set, 43},
         "EXP 42\xE2\x86\x92"
         "43",
         43},
        {false,
         42,
         {Mode::set, i64_min},
         "EXP 42\xE2\x86\x92"
         "0",
         0},
        {false, 99, {Mode::set, 99}, "", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change + " from " + std::to_string(c.current));
        SaveSpec shape;
        (c.level ? shape.characters[0].level : shape.characters[0].exp) = c.current;
        CharacterEdit edit;
        (c.level ? edit.level : edit.exp) = c.edit;
        Applied a = apply(shape, character_change(0, edit));
        ASSERT_TRUE(a.lines.ok()) << a.lines.error();
        EXPECT_EQ(*a.lines, c.change.empty() ? Lines{} : Lines{"Irving (Knight): " + c.change});
        const auto record = read_character(a.doc, 0);
        ASSERT_TRUE(record.ok());
        EXPECT_TRUE(same_bits((c.level ? record->level : record->exp).value, c.stored));
        // info_middle is compared to show that writing level or EXP leaves the neighbouring part
        // of the record as it was.
        EXPECT_EQ(record->info_middle.value, shape.characters[0].info_middle);
    }
}

TEST(ChangeSet, WritesCharacterLinesInIndexOrderWithStatsThenLevelThenExp) {
    SaveSpec shape;
    // Thirty-two characters, so index 31 exists to be edited.
    shape.characters.resize(32);
    // An empty class name is reported as "()".
    shape.characters[0].class_name = "";
    shape.characters[0].stats[1] = 10;  // STR
    shape.characters[0].level = 5;
    // The class name's non-ASCII byte appears in the report converted to UTF-8.
    shape.characters[2].class_name = "Palad\xEDn";
    // With no class name at all the line also shows "()", under the fallback name "#31".
    shape.characters[31].class_name.reset();
    ChangeSet changes;
    CharacterEdit edit;
    // Stat edits run in list order, each from the previous result: STR is set to 15 and then +1
    // gives 16, with both steps reported.
    edit.stat_edits = {{"LCK", "+1"}, {"STR", "15"}, {"STR", "+1"}};
    edit.level = AmountEdit{Mode::add, 1};
    edit.exp = AmountEdit{Mode::set, 50};
    // Inserted out of index order; the report still lists characters by ascending index.
    for (const std::size_t i : {31u, 2u, 0u}) changes.character_edits[i] = edit;
    changes.gold = AmountEdit{Mode::add, 1};
    changes.item_additions.push_back({"Iron Sword", 321, 2});
    Applied a = apply(shape, changes);
    ASSERT_TRUE(a.lines.ok()) << a.lines.error();
    // Within a character's line, stat changes come in edit order, then level, then EXP, joined by
    // ", ".
    const std::string rest =
        "LCK 6\xE2\x86\x92"
        "7, STR 10\xE2\x86\x92"
        "15, STR 15\xE2\x86\x92"
        "16, "
        "Lv 5\xE2\x86\x92"
        "6, EXP 42\xE2\x86\x92"
        "50";
    // Gold comes first, item additions last, and the characters in between.
    EXPECT_EQ(*a.lines, (Lines{"Gold: 12500 \xE2\x86\x92 12501", "Irving (): " + rest,
                               "Alden (Palad\xC3\xADn): " + rest, "#31 (): " + rest,
                               "Add 2 \xC3\x97 Iron Sword (id 321)"}));
    // Reading character 31 back shows that the final value of the chained STR edits is what was
    // stored.
    EXPECT_EQ(read_character(a.doc, 31)->stats[1].value, 16);
}

// Characters 1 and 3 already have STR 40, so their edits change nothing and get neither a line nor
// an override.
TEST(ChangeSet, ReportsOnlyTheCharactersThatChange) {
    SaveSpec shape;
    shape.characters.resize(4);
    shape.characters[1].stats[1] = 40;
    shape.characters[3].stats[1] = 40;
    ChangeSet changes;
    for (std::size_t i = 0; i < 4; ++i) changes.character_edits[i].stat_edits = {{"STR", "40"}};
    Applied a = apply(shape, changes);
    ASSERT_TRUE(a.lines.ok()) << a.lines.error();
    EXPECT_EQ(*a.lines, (Lines{"Irving (Knight): STR 10\xE2\x86\x92"
                               "40",
                               "Alden (Knight): STR 10\xE2\x86\x92"
                               "40"}));
    EXPECT_EQ(a.doc.overrides.size(), 2u);
    // Overrides are keyed by section and entry name, and character 1's unchanged entry has none.
    EXPECT_FALSE(a.doc.overrides.count({"Characters", "1"}));
}

// The first failing step aborts the whole set with its message, even after a valid edit. Stat
// names match case-sensitively ("Str" is unknown), and an invalid value names both the input and
// the stat.
TEST(ChangeSet, AbortsOnAnUnknownStatAnInvalidValueOrAMissingCharacter) {
    const struct {
        std::size_t index;
        StatEdit edit;
        std::string error;
    } cases[] = {
        {0, {"Str", "5"}, "unknown stat Str"},
        {0, {"LUCK", "5"}, "unknown stat LUCK"},
        {0, {"", "5"}, "unknown stat "},
        {0, {"STR", "x5"}, "Value 'x5' is not valid (STR)"},
        {0, {"STR", "nan"}, "Value 'nan' is not valid (STR)"},
        {0, {"HP", "+NaN"}, "Value '+NaN' is not valid (HP)"},
        {0, {"MAG", ""}, "Value '' is not valid (MAG)"},
        {0, {"DEX", "+"}, "Value '+' is not valid (DEX)"},
        {0, {"FOR", "1e400"}, "Value '1e400' is not valid (FOR)"},
        {40, {"STR", "5"}, "missing [Characters] 40"},
        {40, {"Bogus", "x"}, "missing [Characters] 40"},  // the character is read first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        CharacterEdit edit;
        // A valid HP edit comes first, so the error has to come from the second edit.
        edit.stat_edits = {{"HP", "+1"}, c.edit};
        // The default spec has no character 40, so those cases fail when the character is read.
        const Applied a = apply(SaveSpec{}, character_change(c.index, edit));
        ASSERT_FALSE(a.lines.ok());
        EXPECT_EQ(a.lines.error(), c.error);
    }
    // A failing gold read aborts before anything else.
    SaveSpec shape;
    auto sections = test::save_sections(shape);
    // Game Data 0 holds a single number here, too short to contain gold.
    sections[0].lines = {test::value_line("0", Records().number(1).hex())};
    SaveDocument doc = test::parsed(test::save_text(sections));
    ChangeSet changes = character_change(0, {});
    changes.gold = AmountEdit{Mode::add, 1};
    // The gold error wins even though a character edit is present too.
    EXPECT_EQ(apply_change_set(changes, doc).error(), "Game Data 0 is too short");
}

// After the edits, render keeps every untouched line byte for byte: lower-case hex, a non-UTF-8
// comment and CRLF endings. Only the two overridden entries are rewritten.
TEST(ChangeSet, RendersOnlyTheChangedLinesDifferently) {
    SaveSpec shape;
    shape.characters.resize(3);
    auto sections = test::save_sections(shape);
    for (auto& line : sections[1].lines)  // lower-case hex stays lower case where untouched
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A comment line with a non-ASCII byte that must survive unchanged.
    sections[2].lines.push_back("; storage note \xE9");
    // CRLF line endings, which the rendered output must keep on every line.
    const std::string text = test::save_text(sections, "\r\n");
    SaveDocument doc = test::parsed(text);
    ChangeSet changes = character_change(1, {});
    changes.character_edits[1].level = AmountEdit{Mode::set, 20};
    changes.gold = AmountEdit{Mode::set, 7};
    ASSERT_TRUE(apply_change_set(changes, doc).ok());

    const std::string out = render(doc);
    auto reread = test::parsed(out);
    // Parsing the rendered text again confirms that the new values can be read back, not just that
    // they were written.
    EXPECT_EQ(read_gold(reread)->value, 7);
    EXPECT_EQ(read_character(reread, 1)->level.value, 20);

    // Line by line: only Game Data 0 and Characters 1 differ.
    const auto split = [](const std::string& s) {
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < s.size()) {
            const std::size_t end = s.find('\n', pos);
            // Each piece keeps its own '\n', so the endings are part of the comparison.
            lines.push_back(s.substr(pos, end - pos + 1));
            pos = end + 1;
        }
        return lines;
    };
    const auto before = split(text);
    const auto after = split(out);
    // An equal line count shows no line was added or dropped, so the indices can be compared
    // directly.
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) differing.push_back(i);
    // [Game Data], 0=..., [Characters], 0, 1, 2, [Storage], 1, note
    EXPECT_EQ(differing, (std::vector<std::size_t>{1, 4}));
    // Rewritten lines get CRLF endings too, matching the file.
    for (const std::string& line : after) EXPECT_TRUE(line.ends_with("\r\n"));
}

// Additions fill the lowest empty slots, one slot per unit, in the order given. Slots 1 to 3 take
// the potions and the text entry at 4 is skipped. Negative zero at 5 counts as empty and takes the
// first elixir, 330 at 6 stays, and the second elixir lands at 7.
TEST(ChangeSet, FillsTheLowestEmptySlotsInOrderOfAddition) {
    SaveSpec shape;
    shape.storage =
        Records().number(320).repeat(0, 3).text("").number(-0.0).number(330).repeat(0, 600);
    ChangeSet changes;
    changes.item_additions = {{"Potion", 400, 3}, {"Elixir", 401, 2}};
    Applied a = apply(shape, changes);
    ASSERT_TRUE(a.lines.ok()) << a.lines.error();
    EXPECT_EQ(*a.lines,
              (Lines{"Add 3 \xC3\x97 Potion (id 400)", "Add 2 \xC3\x97 Elixir (id 401)"}));
    const auto entries = parse_records(*read_blob(a.doc, "Storage", "1"));
    const std::vector<double> expected = {320, 400, 400, 400, 0, 401, 330, 401, 0};
    // Only numeric entries are compared, because entry 4 stays text.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (entries[i].kind == RecordEntry::Kind::number) {
            EXPECT_EQ(entries[i].number, expected[i]) << i;
        }
    EXPECT_EQ(entries[4].kind, RecordEntry::Kind::text);
}

TEST(ChangeSet, RefusesAdditionsBeyondTheEmptySlots) {
    // Four empty slots below 500; the ones after entry 499 never count.
    SaveSpec shape;
    // Four zeros, 496 items, then 50 zeros from entry 500 onward, so only four slots are usable.
    shape.storage = Records().repeat(0, 4).repeat(320, 496).repeat(0, 50);
    ChangeSet changes;
    changes.item_additions = {{"Potion", 400, 3}, {"Elixir", 401, 2}};
    const Applied a = apply(shape, changes);
    ASSERT_FALSE(a.lines.ok());
    EXPECT_EQ(a.lines.error(), "Storage is full, not enough empty slots");

    // Exactly four units fit.
    changes.item_additions = {{"Potion", 400, 4}};
    EXPECT_TRUE(apply(shape, changes).lines.ok());
    // A quantity at the uint64 maximum is refused with the same message.
    changes.item_additions = {{"Huge", 400, std::numeric_limits<std::uint64_t>::max()}};
    EXPECT_EQ(apply(shape, changes).lines.error(), "Storage is full, not enough empty slots");
    // Storage with no entries has no slots at all.
    shape.storage = Records();
    changes.item_additions = {{"Potion", 400, 1}};
    EXPECT_EQ(apply(shape, changes).lines.error(), "Storage is full, not enough empty slots");

    auto sections = test::save_sections(SaveSpec{});
    sections[2].lines.clear();
    SaveDocument doc = test::parsed(test::save_text(sections));
    // When the Storage entry itself is absent, the message names it instead of reporting full
    // storage.
    EXPECT_EQ(apply_change_set(changes, doc).error(), "missing [Storage] 1");
}

// A zero quantity produces no line and no override.
TEST(ChangeSet, AZeroQuantityChangesNothing) {
    ChangeSet changes;
    changes.item_additions = {{"Potion", 400, 0}};
    const Applied a = apply(SaveSpec{}, changes);
    ASSERT_TRUE(a.lines.ok());
    EXPECT_TRUE(a.lines->empty());
    EXPECT_TRUE(a.doc.overrides.empty());
}

TEST(ChangeSet, PreviewReadsTheFileAfreshAndLeavesItAsItWas) {
    test::TempDir dir;
    const std::string text = test::save_text(SaveSpec{});
    const auto path = dir.write("Save1.ini", text);
    ChangeSet changes;
    changes.gold = AmountEdit{Mode::add, 250};
    // Reads and parses the file at `path` itself and applies the changes to its own document.
    const auto lines = preview_change_set(changes, path);
    ASSERT_TRUE(lines.ok()) << lines.error();
    EXPECT_EQ(*lines, Lines{"Gold: 12500 \xE2\x86\x92 12750"});
    // The file's bytes are untouched after a preview.
    EXPECT_EQ(test::read_bytes(path), text);

    SaveSpec richer;
    richer.gold = 100;
    dir.write("Save1.ini", test::save_text(richer));
    // After the file is rewritten, the preview reflects the new gold, so the earlier read is not
    // reused.
    EXPECT_EQ(*preview_change_set(changes, path), Lines{"Gold: 100 \xE2\x86\x92 350"});

    const auto missing = dir.path() / "Save2.ini";
    // A missing file reports its path text and the system's reason.
    EXPECT_EQ(preview_change_set(changes, missing).error(),
              "Cannot read " + path_text(missing) + ": " + os::error_reason(2));
    dir.write("Save3.ini", "[Storage]\n");
    // A file without a Characters section is rejected as not a save.
    EXPECT_EQ(preview_change_set(changes, dir.path() / "Save3.ini").error(),
              "Not a valid Dark Deity save (missing [Characters] section)");
}

}  // namespace
}  // namespace qm
