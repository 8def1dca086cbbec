// Which characters the frame draws without a glyph: noted once, in the order drawn, from
// every place that shows the player's data.
#include "ui/glyph_use.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "headless_ui.h"
#include "support/app_fixtures.h"

namespace qm::test {
namespace {

// ImGui's own font, which the headless frame draws with, has Basic Latin and Latin-1 only.
TEST(GlyphUse, NotesEachMissingCharacterOnceUntilTheFontsAreLoadedAgain) {
    HeadlessUi ui;
    ui::reset_glyph_use();
    ui::note_text("Save \xC3\xA9 \xE5\xAD\x98\xE6\xA1\xA3/\xE5\xAD\x98");  // "Save é 存档/存"
    EXPECT_EQ(ui::take_missing_glyphs(), (std::vector<ImWchar>{0x5B58, 0x6863}));
    ui::note_text("\xE5\xAD\x98 and \xE6\xA1\xA3 again");
    EXPECT_TRUE(ui::take_missing_glyphs().empty());
    // Broken UTF-8 is drawn as U+FFFD, as ImGui reads it.
    ui::note_text("bad \xE5\xAD");
    EXPECT_EQ(ui::take_missing_glyphs(), (std::vector<ImWchar>{0xFFFD}));
    ui::reset_glyph_use();
    ui::note_text("\xE5\xAD\x98");
    EXPECT_EQ(ui::take_missing_glyphs(), (std::vector<ImWchar>{0x5B58}));
}

TEST(GlyphUse, TheFrameNotesThePlayersTextWhereverItIsShown) {
    TempDir dir;
    AppState state = started_state(dir.path());
    struct Place {
        const char* what;
        std::string* text;
        ImWchar c;
        const char* utf8;
    };
    state.popup = Popup{"", ""};
    state.pending_confirm =
        PendingRestore{dir.path() / "backups" / "b", dir.path(), RestoreComparison{}, {""}};
    std::string& restore_line = std::get<PendingRestore>(*state.pending_confirm).change_lines[0];
    const Place places[] = {
        {"Folder field", &state.folder_text, 0x7532, "\xE7\x94\xB2"},        // 甲
        {"status line", &state.status, 0x4E59, "\xE4\xB9\x99"},              // 乙
        {"message title", &state.popup->title, 0x4E19, "\xE4\xB8\x99"},      // 丙
        {"message body", &state.popup->body, 0x4E01, "\xE4\xB8\x81"},        // 丁
        {"change preview", &state.preview_text, 0x620A, "\xE6\x88\x8A"},     // 戊
        {"new file name", &state.new_file_name, 0x5DF1, "\xE5\xB7\xB1"},     // 己
        {"chosen save", &state.selected_save, 0x5E9A, "\xE5\xBA\x9A"},       // 庚
        {"restore question's line", &restore_line, 0x8F9B, "\xE8\xBE\x9B"},  // 辛
    };
    for (const Place& place : places) *place.text += place.utf8;
    HeadlessUi ui;
    ui::reset_glyph_use();
    ui.frames(state, 2);  // a new window lays its lines out from its second frame
    const std::vector<ImWchar> missing = ui::take_missing_glyphs();
    for (const Place& place : places) {
        EXPECT_NE(std::find(missing.begin(), missing.end(), place.c), missing.end()) << place.what;
    }
}

}  // namespace
}  // namespace qm::test
