// Comparing two saves: the lines are the change lines a Preview writes for the same change,
// and whatever they do not show is said to differ as well.
#include "core/save_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/change_set.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using test::CharacterSpec;
using test::Records;
using test::SaveSpec;
using Lines = std::vector<std::string>;

// Names for item ids 321 and 330 only; any other nonzero id shows as "unknown item" in the
// comparison's lines, as the last check of the way-back test proves.
const ItemNames shop = {{321, "Sword"}, {330, "Bow"}};

// Reads the shown values of both documents; if either read fails, a non-fatal failure is recorded
// with the failing read's error (the first one's when both fail), and an empty difference is
// returned so the test goes on.
SaveDifference compared(const SaveDocument& from, const SaveDocument& to) {
    const Result<ShownValues> a = read_shown_values(from);
    const Result<ShownValues> b = read_shown_values(to);
    if (!a || !b) {
        ADD_FAILURE() << (a ? b.error() : a.error());
        return {};
    }
    return compare_saves(from, *a, to, *b, shop);
}

SaveDifference compared(const std::string& from, const std::string& to) {
    return compared(test::parsed(from), test::parsed(to));
}

// Three Swords and two Bows make five items in all, the count that both `all.items` and
// `back.items` expect.
ChangeSet items_added() {
    ChangeSet changes;
    changes.item_additions = {{"Sword", 321, 3}, {"Bow", 330, 2}};
    return changes;
}

// Characters 0 and 2 get the same edit and character 1 none, so a comparison counts two
// characters. Stats mix set texts ("12.5", "40") and signed changes ("+5", "-2"); traced against
// the base in the way-back test, STR 10 becomes 15, LCK 6 becomes 4, Lv is set to 12 and EXP 42
// becomes 49.
ChangeSet characters_edited() {
    ChangeSet changes;
    CharacterEdit edit;
    edit.stat_edits = {{"HP", "12.5"}, {"STR", "+5"}, {"SPD", "40"}, {"LCK", "-2"}};
    edit.level = AmountEdit{AmountEdit::Mode::set, 12};
    edit.exp = AmountEdit{AmountEdit::Mode::add, 7};
    changes.character_edits[0] = edit;
    changes.character_edits[2] = edit;
    return changes;
}

// Gold, character and item changes together, so one comparison must show all three kinds of line.
ChangeSet everything() {
    ChangeSet changes = characters_edited();
    changes.gold = AmountEdit{AmountEdit::Mode::set, 777777};
    changes.item_additions = items_added().item_additions;
    return changes;
}

// The save as a write of `changes` would leave it, and the lines the Preview showed for it.
struct Written {
    std::string text;
    // The lines apply_change_set returned; empty if it failed.
    Lines lines;
};
// Applies `changes` to a parsed copy and renders it; a failed apply records a non-fatal failure
// and leaves the lines empty, which the ASSERT in the first test then stops on.
Written written(const std::string& source, const ChangeSet& changes) {
    SaveDocument doc = test::parsed(source);
    Result<Lines> lines = apply_change_set(changes, doc);
    EXPECT_TRUE(lines) << (lines ? "" : lines.error());
    return {render(doc), lines ? *lines : Lines{}};
}

// For each case the comparison of the base with the written save must give the Preview's lines
// exactly, in the same order, and must flag nothing as unshown.
TEST(SaveCompare, GivesThePreviewsLinesForTheSameChange) {
    const std::string base = test::save_text(SaveSpec{});
    const struct {
        const char* name;
        ChangeSet changes;
    } cases[] = {
        {"gold",
         [] {
             ChangeSet c;
             // A negative add lowers gold: the base's 12500 would become 12000.
             c.gold = AmountEdit{AmountEdit::Mode::add, -500};
             return c;
         }()},
        {"characters", characters_edited()},
        {"items", items_added()},
        {"everything", everything()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written after = written(base, c.changes);
        ASSERT_FALSE(after.lines.empty());
        const SaveDifference difference = compared(base, after.text);
        EXPECT_EQ(difference.lines, after.lines);
        EXPECT_FALSE(difference.unshown);  // the lines say everything
    }
    // One write of everything: gold changed, two characters, and 3 + 2 = 5 items.
    const SaveDifference all = compared(base, written(base, everything()).text);
    EXPECT_TRUE(all.gold);
    EXPECT_EQ(all.characters, 2u);
    EXPECT_EQ(all.items, 5u);
}

TEST(SaveCompare, TheWayBackTakesItemsOutAndNamesUnknownIds) {
    const std::string base = test::save_text(SaveSpec{});
    const Written after = written(base, everything());
    // Comparing in the other direction: items only the written save holds come out as Remove
    // lines, and every value goes back to the base's.
    const SaveDifference back = compared(after.text, base);
    EXPECT_EQ(back.lines,
              (Lines{"Gold: 777777 \u2192 12500",
                     "Irving (Knight): HP 12.5\u219220, STR 15\u219210, SPD "
                     "40\u21928, LCK 4\u21926, Lv 12\u21925, EXP 49\u219242",
                     "Alden (Knight): HP 12.5\u219220, STR 15\u219210, SPD "
                     "40\u21928, LCK 4\u21926, Lv 12\u21925, EXP 49\u219242",
                     "Remove 3 \u00d7 Sword (id 321)", "Remove 2 \u00d7 Bow (id 330)"}));
    EXPECT_EQ(back.items, 5u);

    // Twelve slots each way. 330 is in both, so it gets no line; 0 shows no line at all, so it
    // counts as an empty slot. 999 is only in the first save (Remove), and 0.5 only in the second
    // (Add). Neither id is in `shop`, and the Add line comes before the Remove line.
    SaveSpec odd;
    odd.storage = Records().number(999).number(330).repeat(0, 10);
    SaveSpec odder;
    odder.storage = Records().number(330).number(0).number(0.5).repeat(0, 9);
    EXPECT_EQ(
        compared(test::save_text(odd), test::save_text(odder)).lines,
        (Lines{"Add 1 \u00d7 unknown item (id 0.5)", "Remove 1 \u00d7 unknown item (id 999)"}));
}

TEST(SaveCompare, SaysWhatTheLinesDoNotShow) {
    const SaveSpec base;
    struct Case {
        const char* name;
        std::string to;
        Lines lines;
        bool unshown;
    };
    std::vector<Case> cases;
    {
        SaveSpec other = base;
        other.characters[1].info_middle = 3;  // in the record, never shown
        cases.push_back({"a value no line shows", test::save_text(other), {}, true});
    }
    {
        SaveSpec other = base;
        // Gold and a class change each have a line, so nothing is left unshown.
        other.gold = 13000;
        other.characters[1].class_name = "Paladin";
        cases.push_back(
            {"a class",
             test::save_text(other),
             {"Gold: 12500 \u2192 13000", "Garrick (Knight): Class Knight\u2192Paladin"},
             false});
    }
    {
        auto sections = test::save_sections(base);
        // Adds a value line outside what the shown values read: it gives no line, but still makes
        // the difference unshown.
        sections[0].lines.push_back(test::value_line("1", Records().number(5).hex()));
        cases.push_back({"another value", test::save_text(sections), {}, true});
    }
    {
        SaveSpec other = base;
        // Only the line endings differ: no line, yet the saves are not the same bytes.
        other.eol = "\n";
        cases.push_back({"the line endings", test::save_text(other), {}, true});
    }
    {
        SaveSpec other = base;
        // The extra character gets a line of its own, but the difference still counts as unshown.
        other.characters.push_back(CharacterSpec{});
        cases.push_back({"one character more",
                         test::save_text(other),
                         {"Maren (Knight): will be added"},
                         true});
    }
    {
        SaveSpec other = base;
        // 519 empty records and then a Sword, so the Sword sits in the 520th slot.
        other.storage = Records().repeat(0, 519).number(321);  // beyond the slots shown
        cases.push_back({"storage beyond the slots", test::save_text(other), {}, true});
    }
    {
        // Checked on its own, because its first save is not the base. The Sword moves from slot 0
        // to slot 1.
        SaveSpec from = base;
        from.storage = Records().number(321).repeat(0, 519);
        SaveSpec to = base;
        to.storage = Records().number(0).number(321).repeat(0, 518);
        const SaveDifference moved = compared(test::save_text(from), test::save_text(to));
        EXPECT_TRUE(moved.lines.empty());  // the same items, in other slots
        EXPECT_FALSE(moved.unshown);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveDifference difference = compared(test::save_text(base), c.to);
        EXPECT_EQ(difference.lines, c.lines);
        EXPECT_EQ(difference.unshown, c.unshown);
    }
}

TEST(SaveCompare, ShownValuesNameWhatCannotBeRead) {
    auto sections = test::save_sections(SaveSpec{});
    for (auto& section : sections) {
        if (section.name != "Characters") continue;
        section.lines[1] = test::value_line("1", Records().text("id").number(1).hex());
    }
    const Result<ShownValues> values = read_shown_values(test::parsed(test::save_text(sections)));
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), "Garrick: missing 'stats'");
}

}  // namespace
}  // namespace qm
