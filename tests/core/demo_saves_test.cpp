// The demo saves in examples/saves (written by tools/make_demo_saves) are what the
// other tests and the benchmarks lean on: check they are what they claim to be.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/change_set.h"
#include "core/item_catalogue.h"
#include "core/save_model.h"
#include "support/fixtures.h"

namespace qm {
namespace {

// Built from the QUILLMERE_SOURCE_DIR macro, so these tests read the demo files from the source
// tree.
const std::filesystem::path demo_folder =
    std::filesystem::path(QUILLMERE_SOURCE_DIR) / "examples" / "saves";

TEST(DemoSaves, LoadWithThirtyOneCharactersGoldAndStorage) {
    const struct {
        const char* name;
        double gold;
        bool crlf;
    } saves[] = {
        {"Save1.ini", 12500, true}, {"Save2.ini", 48210, false}, {"battlesave.ini", 12750, true}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        EXPECT_TRUE(is_save_file_name(save.name));
        const auto doc = load_save_document(demo_folder / save.name);
        ASSERT_TRUE(doc.ok()) << doc.error();

        const Roster roster = build_roster(*doc);
        // The streamed message is evaluated only when the assertion fails, so `failure` is
        // dereferenced only when it is set.
        ASSERT_FALSE(roster.failure) << roster.failure->message;
        EXPECT_EQ(roster.gold, save.gold);
        ASSERT_EQ(roster.rows.size(), 31u);
        EXPECT_EQ(roster.rows[0].name, "Irving");
        EXPECT_EQ(roster.rows[29].name, "Helena");
        // The last row has no name of its own and is shown as "#" plus its index.
        EXPECT_EQ(roster.rows[30].name, "#30");
        EXPECT_TRUE(std::any_of(roster.rows.begin(), roster.rows.end(), [](const RosterRow& r) {
            return r.class_name == "Palad\xC3\xADn";
        }));
        for (const RosterRow& row : roster.rows) {
            EXPECT_GE(row.level, 1);
            EXPECT_LE(row.level, 30);
        }

        // Storage entry 1 is parsed directly to count slots and look for real items.
        const auto storage = parse_records(*read_blob(*doc, "Storage", "1"));
        EXPECT_GE(storage.size(), 520u);
        EXPECT_GT(empty_slots(storage).size(), 300u);
        EXPECT_TRUE(std::any_of(storage.begin(), storage.end(),
                                [](const RecordEntry& e) { return e.number >= 320; }));

        ASSERT_TRUE(doc->parsed);
        const std::string_view text = doc->parsed->text;
        // A CRLF save needs every newline to belong to a CRLF pair; an LF save must contain no
        // pair at all.
        const auto lf = std::count(text.begin(), text.end(), '\n');
        const auto crlf = [&] {
            std::ptrdiff_t n = 0;
            for (std::size_t i = text.find("\r\n"); i != std::string::npos;
                 i = text.find("\r\n", i + 2))
                ++n;
            return n;
        }();
        EXPECT_EQ(crlf, save.crlf ? lf : 0);
    }
}

TEST(DemoSaves, AWholeTeamEditRendersAndReadsBack) {
    const auto doc = load_save_document(demo_folder / "Save2.ini");
    ASSERT_TRUE(doc.ok()) << doc.error();
    // A copy is edited, so the loaded document stays as the baseline for comparison.
    SaveDocument edited = *doc;
    ChangeSet changes;
    for (std::size_t i = 0; i < 31; ++i) {
        changes.character_edits[i].stat_edits = {{"STR", "+5"}, {"HP", "250"}};
        changes.character_edits[i].level = AmountEdit{AmountEdit::Mode::set, 30};
    }
    changes.gold = AmountEdit{AmountEdit::Mode::add, 1000};
    changes.item_additions.push_back({"Demo Item", 400, 3});
    const auto lines = apply_change_set(changes, edited);
    ASSERT_TRUE(lines.ok()) << lines.error();
    // One gold line, 31 character lines and one item line.
    EXPECT_EQ(lines->size(), 33u);

    const auto reread = parse_save_document("Save2.ini", render(edited));
    ASSERT_TRUE(reread.ok()) << reread.error();
    const Roster before = build_roster(*doc);
    const Roster after = build_roster(*reread);
    ASSERT_EQ(after.rows.size(), 31u);
    EXPECT_EQ(after.gold, 49210);
    for (std::size_t i = 0; i < 31; ++i) {
        EXPECT_EQ(after.rows[i].stats[0], 250);
        // STR goes up by 5 but is capped at 99, while HP is set outright to 250.
        EXPECT_EQ(after.rows[i].stats[1], std::min<std::int64_t>(before.rows[i].stats[1] + 5, 99));
        EXPECT_EQ(after.rows[i].level, 30);
        // EXP was not edited and must match the original.
        EXPECT_EQ(after.rows[i].exp, before.rows[i].exp);
    }
    // Untouched values are still the file's own.
    EXPECT_EQ(parsed_value(*reread, "Storage", "0"), parsed_value(*doc, "Storage", "0"));
    EXPECT_EQ(parsed_value(*reread, "Options", "1"), "0.8");
}

// The demo item table (tools/make_demo_items) offers its consumables, boosters and tokens,
// and not its gear or the placeholder.
TEST(DemoItems, TheTableOffersConsumablesBoostersAndTokens) {
    const ItemCatalogue catalogue =
        load_item_catalogue(std::filesystem::path(QUILLMERE_SOURCE_DIR) / "examples" / "game");
    // 33 offered items; the lookups below show gear and the placeholder are left out.
    EXPECT_EQ(catalogue.size(), 33u);
    const CatalogueItem* dew = find_item(catalogue, "Sip of Dew");
    const CatalogueItem* seed = find_item(catalogue, "Seed of Might");
    ASSERT_TRUE(dew && seed);
    EXPECT_EQ(dew->id, 321u);
    EXPECT_EQ(seed->id, 332u);
    EXPECT_TRUE(find_item(catalogue, "Knight Token"));
    EXPECT_FALSE(find_item(catalogue, "Iron Sword"));
    EXPECT_FALSE(find_item(catalogue, "Empty"));
}

}  // namespace
}  // namespace qm
