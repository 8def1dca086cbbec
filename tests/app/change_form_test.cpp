// The change form's texts becoming a change set, and the preview action.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "app/change_form.h"
#include "app/load.h"
#include "app/preview.h"
#include "core/paths.h"
#include "core/save_model.h"
#include "os/errors.h"
#include "support/app_fixtures.h"

namespace qm::test {
namespace {

using Kind = ParsedAmount::Kind;
using Mode = AmountEdit::Mode;

// The table covers blank text, signed and unsigned digits, the edges of the signed 64-bit range,
// and texts that must be refused. Blank text, including no-break and ideographic spaces, counts as
// absent. A leading + or - gives add mode and no sign gives set mode. "-9223372036854775808" fits
// because the negative range reaches one further than the positive, while "9223372036854775808",
// one past max, is invalid.
TEST(ParseAmount, AcceptsOneOptionalSignAndDigitsThatFit) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // For rows that are not an edit, mode and amount are never compared, so their values there
    // carry no meaning.
    struct Case {
        const char* text;
        Kind kind;
        Mode mode;
        std::int64_t amount;
    };
    const Case cases[] = {
        {"", Kind::absent, Mode::set, 0},
        {" \t\u00A0\u3000", Kind::absent, Mode::set, 0},
        {"40", Kind::edit, Mode::set, 40},
        {"007", Kind::edit, Mode::set, 7},
        {"+10", Kind::edit, Mode::add, 10},
        {"-5", Kind::edit, Mode::add, -5},
        {"-0", Kind::edit, Mode::add, 0},
        {" +250 ", Kind::edit, Mode::add, 250},
        {"\u2003+250\u00A0", Kind::edit, Mode::add, 250},
        {"9223372036854775807", Kind::edit, Mode::set, max},
        {"+9223372036854775807", Kind::edit, Mode::add, max},
        {"-9223372036854775808", Kind::edit, Mode::add, min},
        {"9223372036854775808", Kind::invalid, Mode::set, 0},
        {"+9223372036854775808", Kind::invalid, Mode::set, 0},
        {"-9223372036854775809", Kind::invalid, Mode::set, 0},
        {"+ 250", Kind::invalid, Mode::set, 0},
        {"+", Kind::invalid, Mode::set, 0},
        {"-", Kind::invalid, Mode::set, 0},
        {"++5", Kind::invalid, Mode::set, 0},
        {"+-5", Kind::invalid, Mode::set, 0},
        {"1,000", Kind::invalid, Mode::set, 0},
        {"1.5", Kind::invalid, Mode::set, 0},
        {"1e3", Kind::invalid, Mode::set, 0},
        {"10 0", Kind::invalid, Mode::set, 0},
        {"0x10", Kind::invalid, Mode::set, 0},
        {"\u0663", Kind::invalid, Mode::set, 0},  // ARABIC-INDIC DIGIT THREE
    };
    for (const Case& c : cases) {
        const ParsedAmount parsed = parse_amount(c.text);
        EXPECT_EQ(parsed.kind, c.kind) << "'" << c.text << "'";
        // Mode and amount are read only when both the expected and the actual kind are edit, so a
        // wrong kind is reported once by the check above and not again through fields of a result
        // that holds no edit.
        if (c.kind == Kind::edit && parsed.kind == Kind::edit) {
            EXPECT_EQ(parsed.edit.mode, c.mode) << c.text;
            EXPECT_EQ(parsed.edit.amount, c.amount) << c.text;
        }
    }
}

// Each test starts from a save of three characters that is written into a temporary folder,
// selected and loaded. The assertion in SetUp stops a test whose load failed before it acts on an
// empty state.
struct ChangeForm : ::testing::Test {
    TempDir dir;
    AppState state;

    void SetUp() override {
        dir.write("Save1.ini", save_with(3));
        state = started_state(dir.path());
        load_selected_save(state);
        ASSERT_TRUE(state.loaded);
    }
    // Returns the form's text box for a stat by its display position, for writing. The optional
    // index is dereferenced without a check, so the name must be one that stat_display_index
    // knows.
    std::string& stat(std::string_view name) {
        return state.stat_inputs[*stat_display_index(name)];
    }
};

// Each case fills a fresh form and expects build_change_set to fail with the message for the first
// problem in a fixed order: the loaded save, then a blank form, gold, stats in display order,
// level, EXP and finally the selection.
TEST_F(ChangeForm, TheFirstProblemIsTheMessage) {
    struct Case {
        const char* what;
        void (*fill)(ChangeForm&);
        const char* message;
    };
    const Case cases[] = {
        {"nothing loaded",
         [](ChangeForm& f) {
             // Even with invalid gold text the message is about the missing save, so the load
             // check runs before any text is parsed.
             f.state.loaded.reset();
             f.state.gold_input = "abc";
         },
         "No save file loaded."},
        // Preview and WRITE act on the loaded save only.
        {"another save chosen without Load",
         [](ChangeForm& f) {
             // The selection now differs from the save that was loaded, and that outranks the
             // invalid gold text.
             f.state.selected_save = "Save2.ini";
             f.state.gold_input = "abc";
         },
         not_loaded_message},
        {"another folder typed without Load",
         [](ChangeForm& f) {
             f.state.folder_text = path_text(f.dir.path() / "other");
             f.state.gold_input = "+1";
         },
         not_loaded_message},
#ifndef _WIN32  // Windows finds Save1.ini under that name too: the same file
        {"the name in another letter case",
         [](ChangeForm& f) {
             // Outside Windows a name in another letter case is another file, so it does not count
             // as the loaded save.
             f.state.selected_save = "SAVE1.INI";
             f.state.gold_input = "+1";
         },
         not_loaded_message},
#endif
        {"blank form", [](ChangeForm&) {}, "No changes entered."},
        {"blank form, whole team", [](ChangeForm& f) { f.state.whole_team = true; },
         "No changes entered."},
        {"gold before stats",
         [](ChangeForm& f) {
             f.state.gold_input = "1.5";
             f.stat("STR") = "abc";
         },
         "Gold must be a whole number"},
        {"stats in display order",
         [](ChangeForm& f) {
             // SPD, MAG and level are all invalid, yet the message names MAG, with its text
             // trimmed to 'zz'. So MAG comes before SPD in display order, and stats come before
             // level.
             f.stat("SPD") = "y";
             f.stat("MAG") = " zz ";
             f.state.level_input = "x";
         },
         "MAG: 'zz' is not valid"},
        {"a stat that is not a number", [](ChangeForm& f) { f.stat("STR") = "abc"; },
         "STR: 'abc' is not valid"},
        {"a stat that reads as not-a-number", [](ChangeForm& f) { f.stat("HP") = "nan"; },
         "HP: 'nan' is not valid"},
        {"level before EXP",
         [](ChangeForm& f) {
             f.state.level_input = "1e2";
             f.state.exp_input = "-";
         },
         "Level must be a whole number"},
        {"EXP", [](ChangeForm& f) { f.state.exp_input = "1,0"; }, "EXP must be a whole number"},
        {"level, nobody selected", [](ChangeForm& f) { f.state.level_input = "5"; },
         "No character selected (or choose 'whole team')."},
        {"whole team of nobody",
         [](ChangeForm& f) {
             // With the roster emptied, the whole team is nobody, so a valid stat edit still has
             // no target.
             f.state.roster_rows.clear();
             f.state.whole_team = true;
             f.stat("LCK") = "1";
         },
         "No character selected (or choose 'whole team')."},
    };
    // Calling SetUp again rewrites the file and replaces the state, so one case's filled fields
    // never reach the next.
    for (const Case& c : cases) {
        SetUp();
        c.fill(*this);
        const Result<ChangeSet> changes = build_change_set(state);
        ASSERT_FALSE(changes) << c.what;
        EXPECT_EQ(changes.error(), c.message) << c.what;
    }
}

// The loaded save under other spellings of its folder, links included, is still the loaded
// save.
TEST_F(ChangeForm, TheLoadedSaveUnderAnotherSpellingOfItsFolderIsAccepted) {
    // Gold is set so that the form is not blank; only the typed folder varies between the checks.
    state.gold_input = "+1";
    const std::string folder = path_text(dir.path());
    // The spellings are surrounding whitespace, a trailing separator, a doubled separator with a
    // dot, and going up and back down into the same folder.
    std::vector<std::string> spellings = {"  " + folder + "\t", folder + "/", folder + "//./",
                                          path_text(dir.path() / ".." / dir.path().filename())};
#ifndef _WIN32
    // The symbolic link is made only outside Windows and points at the fixture's own folder.
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "link");
    spellings.push_back(path_text(dir.path() / "link"));
#endif
    for (const std::string& typed : spellings) {
        state.folder_text = typed;
        EXPECT_TRUE(source_is_loaded(state)) << typed;
        EXPECT_TRUE(build_change_set(state)) << typed;
    }
}

// Gold " +250 " becomes add 250. The selection {2, 0} gives edits keyed 0 then 2, in key order
// rather than selection order. Stat texts are kept trimmed, so " +10 " is stored as "+10". "1e2"
// and "+-5" are accepted for stats here, although such forms are refused for gold and level.
TEST_F(ChangeForm, BuildsOneEditPerTargetWithTheTrimmedTexts) {
    state.gold_input = " +250 ";
    stat("STR") = " +10 ";
    stat("HP") = "1e2";
    stat("DEF") = "+-5";
    state.level_input = "5";
    state.selected_indices = {2, 0};
    state.pending_items = {ItemAddition{"Potion", 321, 3}, ItemAddition{"Elixir", 330, 1}};

    Result<ChangeSet> changes = build_change_set(state);
    ASSERT_TRUE(changes) << changes.error();
    ASSERT_TRUE(changes->gold);
    EXPECT_EQ(changes->gold->mode, Mode::add);
    EXPECT_EQ(changes->gold->amount, 250);
    ASSERT_EQ(changes->character_edits.size(), 2u);
    EXPECT_EQ(changes->character_edits.begin()->first, 0u);
    EXPECT_EQ(changes->character_edits.rbegin()->first, 2u);
    const CharacterEdit& edit = changes->character_edits.at(2);
    // HP, STR, DEF is the stats' display order, not the order in which they were typed.
    ASSERT_EQ(edit.stat_edits.size(), 3u);
    EXPECT_EQ(edit.stat_edits[0].stat, "HP");
    EXPECT_EQ(edit.stat_edits[0].input, "1e2");
    EXPECT_EQ(edit.stat_edits[1].stat, "STR");
    EXPECT_EQ(edit.stat_edits[1].input, "+10");
    EXPECT_EQ(edit.stat_edits[2].stat, "DEF");
    EXPECT_EQ(edit.stat_edits[2].input, "+-5");
    ASSERT_TRUE(edit.level);
    EXPECT_EQ(edit.level->mode, Mode::set);
    // A blank EXP text gives no EXP edit at all.
    EXPECT_FALSE(edit.exp);
    ASSERT_EQ(changes->item_additions.size(), 2u);
    EXPECT_EQ(changes->item_additions[1].item_name, "Elixir");

    // The whole-team choice overrides the two selected rows and gives one edit for each of the
    // three characters.
    state.whole_team = true;
    changes = build_change_set(state);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->character_edits.size(), 3u);
}

// Gold alone or item additions alone change no character, so no selection is needed and the
// character edits stay empty.
TEST_F(ChangeForm, GoldOrItemsAloneNeedNoSelection) {
    state.gold_input = "100";
    Result<ChangeSet> changes = build_change_set(state);
    ASSERT_TRUE(changes);
    EXPECT_TRUE(changes->character_edits.empty());

    state.gold_input.clear();
    state.pending_items = {ItemAddition{"Potion", 321, 1}};
    changes = build_change_set(state);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->item_additions.size(), 1u);
}

// The file is rewritten with 500 gold after the load, and the preview shows 500 → 600. So the
// preview reads the disk now, not the copy made at load. The four changes are one for gold and
// three for STR. The file's bytes are unchanged afterwards.
TEST_F(ChangeForm, PreviewReadsTheFileAfreshAndListsTheChanges) {
    dir.write("Save1.ini", save_with(3, 500));  // changed on disk after the load
    state.gold_input = "+100";
    state.whole_team = true;
    stat("STR") = "12";  // the fixture's STR is 10 for everyone

    preview_changes(state);

    EXPECT_FALSE(state.popup);
    EXPECT_EQ(state.status, "Preview: 4 change(s). Nothing written yet.");
    EXPECT_EQ(state.preview_text,
              "Gold: 500 → 600\nIrving (Knight): STR 10→12\nGarrick (Knight): STR 10→12\n"
              "Alden (Knight): STR 10→12");
    EXPECT_EQ(read_bytes(dir.path() / "Save1.ini"), save_with(3, 500));
}

TEST_F(ChangeForm, PreviewOfValuesAlreadyThereSaysNothingDiffers) {
    // This test takes 12500 to be the gold already in the fixture's save, so setting it again
    // differs from nothing.
    state.gold_input = "12500";
    preview_changes(state);
    EXPECT_EQ(state.status, "Preview: 0 change(s). Nothing written yet.");
    EXPECT_EQ(state.preview_text, "(Nothing differs from the current file)");
}

// Four failures in turn each raise a "Cannot preview" popup. The status and preview texts set at
// the start are checked only at the end, after all four.
TEST_F(ChangeForm, PreviewFailuresLeaveStatusAndPreviewAlone) {
    state.status = "status before";
    state.preview_text = "preview before";

    preview_changes(state);  // blank form
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Cannot preview");
    EXPECT_EQ(state.popup->body, "No changes entered.");

    state.gold_input = "1";
    // With the file gone, reading fails, and the body carries the path and the system's own reason
    // for error code 2.
    std::filesystem::remove(dir.path() / "Save1.ini");
    preview_changes(state);
    EXPECT_EQ(state.popup->title, "Cannot preview");
    // 2 is "no such file" on both POSIX and Windows.
    EXPECT_EQ(state.popup->body,
              "Cannot read " + path_text(dir.path() / "Save1.ini") + ": " + os::error_reason(2));

    // The popup is cleared so that the next assertion proves a new popup was raised.
    state.popup.reset();
    dir.write("Save1.ini", "[Storage]\n");
    preview_changes(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Cannot preview");
    EXPECT_EQ(state.popup->body, "Not a valid Dark Deity save (missing [Characters] section)");

    // Row 7 lies beyond the three characters, and the level text gives it an edit, so the file
    // lookup for that character fails.
    state.selected_indices = {7};  // a row the file does not have
    state.gold_input.clear();
    state.level_input = "3";
    dir.write("Save1.ini", save_with(3));
    preview_changes(state);
    EXPECT_EQ(state.popup->body, "missing [Characters] 7");

    EXPECT_EQ(state.status, "status before");
    EXPECT_EQ(state.preview_text, "preview before");
}

}  // namespace
}  // namespace qm::test
