// Saves built to hurt: numbers that are not ordinary (NaN, infinities, huge, negative zero,
// denormals), cut-off entries, text lengths near 2^32, odd keys, 100 000 characters and a
// 50 MB value line. Each goes the whole road from the file on disk: load, roster, preview,
// write and a second load. Every step gives a message or the right result, and a
// write never damages the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/change_set.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/save_model.h"
#include "core/value_blob.h"
#include "os/files.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using test::CharacterSpec;
using test::Records;
using test::SaveSpec;

constexpr double inf = std::numeric_limits<double>::infinity();
// Values beyond the int64 range show in the roster as these bounds: +inf, 1e300 and 2^63 show
// i64_max, and their negatives show i64_min.
constexpr auto i64_max = std::numeric_limits<std::int64_t>::max();
constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();

// Loads a large save; nothing when the load fails.
std::optional<SaveDocument> load_large(const std::filesystem::path& source) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; the caller stops on the empty optional with ASSERT_TRUE.
    auto loaded = load_save_document(source);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
    if (!loaded) return std::nullopt;
    return std::move(loaded).value();
}

// The whole file (files here reach 60 MB).
std::string file_bytes(const std::filesystem::path& path) {
    // A failed read records a failure and gives an empty string, so the byte comparisons that
    // follow fail instead of dereferencing an error.
    auto bytes = os::read_file(path);
    EXPECT_TRUE(bytes.ok()) << path;
    return bytes ? std::move(bytes).value() : std::string();
}

bool same_bits(double a, double b) {
    // Raw bytes, not ==, so a NaN matches itself with its payload and -0.0 is told apart from
    // +0.0, which == treats as equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Load, edit and write to a new file, as the write action does; then check that the new file holds
// exactly the rendered bytes, loads again, and that the source is untouched.
struct Written {
    // Holds the change lines from apply_change_set, or the error of the load or the apply;
    // reloaded stays empty whenever the write or the second load fails.
    Result<std::vector<std::string>> lines = std::vector<std::string>{};
    std::optional<SaveDocument> reloaded;
};

Written write_through(const test::TempDir& dir, const std::filesystem::path& source,
                      const ChangeSet& changes) {
    Written out;
    // Read before anything is loaded, so any change made to the source by loading, applying or
    // writing shows up in the later comparison.
    const std::string original = file_bytes(source);
    const auto target = dir.path() / "Written.ini";
    // Removed first because one test calls this twice in the same folder, and a file left by the
    // first call must not pass for the second write.
    std::filesystem::remove(target);
    auto doc = load_save_document(source);
    if (!doc) {
        // A failed load is folded into lines, so every caller checks a single result for both load
        // and apply failures.
        out.lines = fail(doc.error());
        return out;
    }
    out.lines = apply_change_set(changes, *doc);
    if (!out.lines) return out;
    const Status written = safe_write(*doc, target, false);

    EXPECT_TRUE(written.ok()) << written.error();
    EXPECT_TRUE(file_bytes(source) == original) << "the source changed";
    if (!written) return out;
    // Byte for byte: the file on disk must equal render of the edited document, with nothing
    // added, dropped or reordered by the write.
    EXPECT_TRUE(file_bytes(target) == render(*doc)) << "the written file is not the render";
    auto again = load_save_document(target);
    EXPECT_TRUE(again.ok());
    if (again) out.reloaded = std::move(again).value();
    return out;
}

// ---- numbers that are not ordinary -----------------------------------------------------

struct HostileNumber {
    const char* name;
    double value;
    // The roster shows the value truncated toward zero and held inside the int64 range, with NaN
    // showing 0: 12.75 shows 12, and both denormals and -0 show 0.
    std::int64_t shown;     // in the roster
    // The edit's result is held in 0..99: -inf + 1 gives 0, +inf gives 99, -0 + 1 gives 1 and
    // 12.75 + 1 keeps its fraction as 13.75.
    double str_plus_one;    // STR after "+1" (stored)
    // Held in 1..30 in the same way: -inf + 1 gives 1, 1e300 gives 30, and the smallest denormal +
    // 1 rounds to exactly 1.
    double level_plus_one;  // level after adding 1 (stored)
};

const HostileNumber hostile_numbers[] = {
    {"NaN", std::nan(""), 0, std::nan(""), std::nan("")},  // a relative edit leaves NaN be
    {"+inf", inf, i64_max, 99, 30},
    {"-inf", -inf, i64_min, 0, 1},
    {"1e300", 1e300, i64_max, 99, 30},
    {"-1e300", -1e300, i64_min, 0, 1},
    {"-0", -0.0, 0, 1, 1},
    {"smallest denormal", std::numeric_limits<double>::denorm_min(), 0, 1, 1},
    {"negative denormal", -std::numeric_limits<double>::denorm_min(), 0, 1, 1},
    {"largest", std::numeric_limits<double>::max(), i64_max, 99, 30},
    {"2^63", 9223372036854775808.0, i64_max, 99, 30},
    {"-2^63", -9223372036854775808.0, i64_min, 0, 1},
    {"12.75", 12.75, 12, 13.75, 13.75},
};

TEST(HostileValues, UnusualNumbersLoadShowEditAndWriteSoundly) {
    for (const HostileNumber& h : hostile_numbers) {
        SCOPED_TRACE(h.name);
        test::TempDir dir;
        SaveSpec shape;
        shape.gold = h.value;
        for (CharacterSpec& c : shape.characters) {
            c.stats.fill(h.value);
            c.level = h.value;
            c.exp = h.value;
            c.info_middle = h.value;
        }
        // Storage slots 0 to 2 hold the hostile value and slots 3 and 4 hold 0, which decides
        // where the added items may land.
        shape.storage = Records().repeat(h.value, 3).repeat(0, 2);
        const auto source = dir.write("Save1.ini", test::save_text(shape));

        auto doc = load_save_document(source);
        ASSERT_TRUE(doc.ok()) << doc.error();
        const Roster roster = build_roster(*doc);
        ASSERT_FALSE(roster.failure) << roster.failure->message;
        ASSERT_EQ(roster.rows.size(), 3u);
        // Gold is kept as the raw double while level, exp and stats become integers, so only gold
        // is compared bit for bit.
        EXPECT_TRUE(same_bits(roster.gold, h.value));
        for (const RosterRow& row : roster.rows) {
            EXPECT_EQ(row.level, h.shown);
            EXPECT_EQ(row.exp, h.shown);
            for (const std::int64_t stat : row.stats) EXPECT_EQ(stat, h.shown);
        }

        ChangeSet changes;
        changes.gold = AmountEdit{AmountEdit::Mode::set, 500};
        changes.character_edits[1].stat_edits.push_back({"STR", "+1"});
        changes.character_edits[1].level = AmountEdit{AmountEdit::Mode::add, 1};
        changes.item_additions.push_back({"Potion", 321, 2});
        // The preview is worked out from the file on disk without writing; its lines must match
        // what the real write reports later.
        const auto preview = preview_change_set(changes, source);
        ASSERT_TRUE(preview.ok()) << preview.error();

        const Written written = write_through(dir, source, changes);
        ASSERT_TRUE(written.lines.ok()) << written.lines.error();
        EXPECT_EQ(*written.lines, *preview) << "preview and write disagree";
        ASSERT_TRUE(written.reloaded);
        const SaveDocument& after = *written.reloaded;
        EXPECT_EQ(read_gold(after)->value, 500);
        const auto edited = read_character(after, 1);
        ASSERT_TRUE(edited.ok()) << edited.error();
        EXPECT_TRUE(same_bits(edited->stats[1].value, h.str_plus_one)) << edited->stats[1].value;
        EXPECT_TRUE(same_bits(edited->level.value, h.level_plus_one)) << edited->level.value;
        // Everything not edited keeps its exact bits, NaN payloads and zero signs included.
        EXPECT_TRUE(same_bits(edited->stats[0].value, h.value));
        EXPECT_TRUE(same_bits(edited->exp.value, h.value));
        EXPECT_TRUE(same_bits(edited->info_middle.value, h.value));
        // Character 0 is not edited, so its whole value line must come back unchanged.
        EXPECT_EQ(parsed_value(after, "Characters", "0"), parsed_value(*doc, "Characters", "0"));
        // The two items went into the two lowest empty slots: those holding -0 count as
        // empty, any other hostile value is never written over.
        const auto slots = parse_records(*read_blob(after, "Storage", "1"));
        ASSERT_EQ(slots.size(), 5u);
        // -0.0 == 0 is true, so under -0 the items take slots 0 and 1. NaN, infinities and
        // denormals compare unequal to 0, so they are not empty, and the items go to slots 3 and
        // 4.
        const std::size_t first_item = h.value == 0 ? 0 : 3;
        for (std::size_t i = 0; i < 5; ++i) {
            if (i == first_item || i == first_item + 1) {
                EXPECT_EQ(slots[i].number, 321) << i;
            } else if (i < 3) {
                EXPECT_TRUE(same_bits(slots[i].number, h.value)) << i;
            } else {
                // The slots left empty keep +0.0; under -0, slot 2 falls in the branch above and
                // keeps its -0.
                EXPECT_TRUE(same_bits(slots[i].number, 0.0)) << i;
            }
        }
    }
}

TEST(HostileValues, NotANumberTypedIntoAStatIsRefusedAndWritesNothing) {
    test::TempDir dir;
    const auto source = dir.write("Save1.ini", test::save_text(SaveSpec{}));
    // Sign and payload spellings of not-a-number all give the same refusal, which quotes the input
    // and names the stat.
    for (const char* input : {"nan", "NaN", "+nan", "-nan", "nan(1)"}) {
        ChangeSet changes;
        changes.character_edits[0].stat_edits.push_back({"HP", input});
        const auto lines = preview_change_set(changes, source);
        ASSERT_FALSE(lines.ok()) << input;
        EXPECT_EQ(lines.error(), "Value '" + std::string(input) + "' is not valid (HP)");
    }
}

// ---- cut-off entries and lengths near 2^32 ---------------------------------------------

// The messages a character that cannot be read may give.
bool is_character_message(const std::string& message) {
    // Only these exact messages are accepted; any other wording from a cut-off character fails the
    // test.
    for (const char* known :
         {"missing 'stats'", "missing 'info'", "missing token", "not a number"}) {
        if (message == known) return true;
    }
    return false;
}

TEST(HostileValues, CharacterCutOffAnywhereGivesAMessageAndWritesNothing) {
    test::TempDir dir;
    const Bytes whole = test::character_records(CharacterSpec{}).bytes();
    std::size_t read_fine = 0;
    // Every prefix length, from empty up to one byte short of the whole record, is tried, so the
    // cut lands inside each length field, text and number in turn.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
        auto sections = test::save_sections(SaveSpec{});
        // Only character 1 is replaced with the cut bytes; character 0 stays whole, so it is still
        // read before the failure.
        sections[1].lines[1] =
            test::value_line("1", encode_hex(Bytes(whole.begin(), whole.begin() + length)));
        const auto source = dir.write("Save1.ini", test::save_text(sections));
        const std::string before = test::read_bytes(source);

        auto doc = load_save_document(source);
        ASSERT_TRUE(doc.ok());
        const Roster roster = build_roster(*doc);
        ChangeSet changes;
        changes.character_edits[1].stat_edits.push_back({"STR", "50"});
        const auto lines = preview_change_set(changes, source);
        if (!roster.failure) {
            // Cut inside the entries after the class: the character is whole.
            ++read_fine;
            EXPECT_TRUE(lines.ok());
            continue;
        }
        EXPECT_EQ(roster.failure->index, 1u);
        EXPECT_TRUE(is_character_message(roster.failure->message)) << roster.failure->message;
        // The row of character 0 is kept even though character 1 fails, so the roster holds
        // exactly one row.
        EXPECT_EQ(roster.rows.size(), 1u);
        ASSERT_FALSE(lines.ok());
        // The preview fails with the very message the roster gives, and the source file keeps its
        // bytes.
        EXPECT_EQ(lines.error(), roster.failure->message);
        EXPECT_EQ(test::read_bytes(source), before);
    }
    // At least one cut must leave the character readable, so the branch above is exercised and not
    // merely skipped.
    EXPECT_GT(read_fine, 0u);
}

TEST(HostileValues, TextLengthsNearTwoToThe32StopTheEntries) {
    // Lengths at and just below 2^32, and 2^31; in 32-bit arithmetic, 0xFFFFFFF8 + 8 wraps to 0.
    for (const std::uint32_t length : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFF4u, 0x80000000u}) {
        SCOPED_TRACE(length);
        // Four bytes 1, 0, 0, 0, then the length lowest byte first, then only five bytes of text,
        // so the stated length far exceeds what follows.
        Bytes huge_text = {1, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            huge_text.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
        huge_text.insert(huge_text.end(), {'s', 't', 'a', 't', 's'});

        test::TempDir dir;
        auto sections = test::save_sections(SaveSpec{});
        // Gold after a text that claims to be huge; a character whose class does; a
        // storage that starts with one.
        sections[0].lines[0] = test::value_line("0", Records().number(3).raw(huge_text).hex());
        // Character 0 holds a whole stats list and an info list of three 7s, then the huge text,
        // so it shows level 7 and an empty class.
        sections[1].lines[0] = test::value_line(
            "0",
            Records().text("stats").repeat(5, 9).text("info").repeat(7, 3).raw(huge_text).hex());
        // Character 1 is nothing but the huge text, so reading it fails with the missing stats
        // list.
        sections[1].lines[1] = test::value_line("1", Records().raw(huge_text).hex());
        // The four zero slots follow the bad text and are never reached, so the item addition
        // finds no slot.
        sections[2].lines[0] = test::value_line("1", Records().raw(huge_text).repeat(0, 4).hex());
        const auto source = dir.write("Save1.ini", test::save_text(sections));

        auto doc = load_save_document(source);
        ASSERT_TRUE(doc.ok());
        // On success the comparison is against an empty string, so a gold that wrongly reads fine
        // still fails here.
        EXPECT_EQ(read_gold(*doc).ok() ? "" : read_gold(*doc).error(), "Game Data 0 is too short");
        const Roster roster = build_roster(*doc);
        ASSERT_EQ(roster.rows.size(), 1u);
        EXPECT_EQ(roster.rows[0].class_name, "");  // the cut-off class is no class
        EXPECT_EQ(roster.rows[0].level, 7);
        ASSERT_TRUE(roster.failure);
        EXPECT_EQ(roster.failure->message, "missing 'stats'");

        ChangeSet changes;
        changes.character_edits[0].level = AmountEdit{AmountEdit::Mode::set, 9};
        changes.item_additions.push_back({"Potion", 321, 1});
        const Written written = write_through(dir, source, changes);
        ASSERT_FALSE(written.lines.ok());  // the storage list holds no slot at all
        EXPECT_EQ(written.lines.error(), "Storage is full, not enough empty slots");
        changes.item_additions.clear();
        // The same edit without the item goes through, even though the record ends in the cut-off
        // entry.
        const Written level_only = write_through(dir, source, changes);
        ASSERT_TRUE(level_only.lines.ok()) << level_only.lines.error();
        ASSERT_TRUE(level_only.reloaded);
        const auto record = read_character(*level_only.reloaded, 0);
        ASSERT_TRUE(record.ok());
        EXPECT_EQ(record->level.value, 9);
        // The bytes after the cut-off entry are kept as they were.
        const Bytes after = record->bytes;
        // The last huge_text.size() bytes of the rewritten record equal huge_text, so the edit
        // changed the level and left the tail verbatim.
        EXPECT_TRUE(std::equal(huge_text.begin(), huge_text.end(), after.end() - huge_text.size()));
    }
}

// ---- odd keys ---------------------------------------------------------------------------

TEST(HostileValues, OddCharacterKeysAreCountedButNeverTakenForIndices) {
    // The same whole character is written under every key, so any line that was rewritten would
    // differ from this hex.
    const std::string hex = test::character_records(CharacterSpec{}).hex();
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::size_t rows;
        std::optional<std::string> failure;
    } cases[] = {
        {"only odd keys", {"007", "18446744073709551616"}, 0, "missing [Characters] 0"},
        {"odd key among good ones", {"0", "1", "007"}, 2, "missing [Characters] 2"},
        {"2^64 and zeros", {"0", "18446744073709551616", "00"}, 1, "missing [Characters] 1"},
        {"a key of 5000 digits", {"0", std::string(5000, '9')}, 1, "missing [Characters] 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        auto sections = test::save_sections(SaveSpec{});
        sections[1].lines.clear();
        for (const std::string& key : c.keys)
            sections[1].lines.push_back(test::value_line(key, hex));
        const auto source = dir.write("Save1.ini", test::save_text(sections));

        auto doc = load_save_document(source);
        ASSERT_TRUE(doc.ok());
        // Every line counts, odd keys included, even though the roster skips them.
        EXPECT_EQ(count_keys(*doc, "Characters"), c.keys.size());
        const Roster roster = build_roster(*doc);
        EXPECT_EQ(roster.rows.size(), c.rows);
        ASSERT_EQ(roster.failure.has_value(), c.failure.has_value());
        if (c.failure) {
            EXPECT_EQ(roster.failure->message, *c.failure);
        }

        // Editing character 0 (when there is one) rewrites only the line with key "0".
        ChangeSet changes;
        changes.character_edits[0].stat_edits.push_back({"HP", "77"});
        const Written written = write_through(dir, source, changes);
        // With no key "0", the edit fails with the same message the roster gives, and nothing is
        // written.
        if (c.rows == 0) {
            ASSERT_FALSE(written.lines.ok());
            EXPECT_EQ(written.lines.error(), "missing [Characters] 0");
            continue;
        }
        ASSERT_TRUE(written.lines.ok()) << written.lines.error();
        ASSERT_TRUE(written.reloaded);
        for (const std::string& key : c.keys) {
            if (key == "0") continue;
            // Lines under any other key, odd ones included, keep the original hex after the write.
            EXPECT_EQ(parsed_value(*written.reloaded, "Characters", key), hex) << key;
        }
        // HP is stats[0], so the edit to 77 lands there.
        EXPECT_EQ(read_character(*written.reloaded, 0)->stats[0].value, 77);
    }
}

// ---- size -------------------------------------------------------------------------------

TEST(HostileValues, HundredThousandCharactersGoTheWholeRoad) {
    constexpr std::size_t count = 100'000;
    // The smallest whole character, to keep the file (and the sanitizer build) small.
    const std::string hex =
        Records().text("stats").repeat(10, 9).text("info").number(5).number(0).number(42).hex();
    std::string text = "[Game Data]\r\n" +
                       test::value_line("0", Records().number(3).number(100).hex()) +
                       "\r\n[Storage]\r\n1=\"\"\r\n[Characters]\r\n";
    // Each line needs the hex plus room for its key, separator and line end; reserving it up front
    // avoids regrowing the string many times across the 100 000 appends.
    text.reserve(text.size() + count * (hex.size() + 10));
    for (std::size_t i = 0; i < count; ++i)
        text += test::value_line(std::to_string(i), hex) + "\r\n";
    test::TempDir dir;
    const auto source = dir.write("Save1.ini", text);

    const std::optional<SaveDocument> doc = load_large(source);
    ASSERT_TRUE(doc);
    {
        const Roster roster = build_roster(*doc);
        EXPECT_FALSE(roster.failure);
        ASSERT_EQ(roster.rows.size(), count);
        EXPECT_EQ(roster.rows.back().name, "#99999");
        EXPECT_EQ(roster.rows.back().stats[0], 10);
    }
    ChangeSet changes;
    // The first, middle and last characters; stats[8] is LCK, so the last one goes from 10 to 15
    // while an unedited one such as 1 stays 10.
    for (const std::size_t index : {std::size_t{0}, std::size_t{50'000}, count - 1}) {
        changes.character_edits[index].stat_edits.push_back({"LCK", "+5"});
    }
    {
        const auto lines = preview_change_set(changes, source);
        ASSERT_TRUE(lines.ok()) << lines.error();
        // One change line for each edited character, so three.
        EXPECT_EQ(lines->size(), 3u);
    }
    // The write loads, renders, writes, flushes and loads the written file again.
    const Written written = write_through(dir, source, changes);
    ASSERT_TRUE(written.reloaded);
    EXPECT_EQ(read_character(*written.reloaded, count - 1)->stats[8].value, 15);
    EXPECT_EQ(read_character(*written.reloaded, 1)->stats[8].value, 10);
}

TEST(HostileValues, FiftyMegabyteValueLinesGoTheWholeRoad) {
    // Integer division gives 2 083 333 empty slots of 24 zero hex digits each, just over 50 MB of
    // hex.
    constexpr std::size_t slots = 50'000'000 / 24;  // 24 hex digits per number entry
    // Storage 1 is 50 MB of hex; a line of 5 MB that is not hex at all sits in Game Data
    // under a key nothing reads.
    const std::string junk(5'000'000, 'z');
    std::string storage_hex = test::Records().hex();  // the header alone
    storage_hex.reserve(storage_hex.size() + slots * 24);
    for (std::size_t i = 0; i < slots; ++i) storage_hex += "000000000000000000000000";
    auto sections = test::save_sections(SaveSpec{});
    sections[2].lines[0] = test::value_line("1", storage_hex);
    sections[0].lines.push_back(test::value_line("7", junk));
    test::TempDir dir;
    const auto source = dir.write("Save1.ini", test::save_text(sections));
    // Confirms the file really passed 50 MB, so the load below works on a value line of that size.
    ASSERT_GT(std::filesystem::file_size(source), 50'000'000u);

    const std::optional<SaveDocument> doc = load_large(source);
    ASSERT_TRUE(doc);
    {
        const Roster roster = build_roster(*doc);
        EXPECT_FALSE(roster.failure);
        EXPECT_EQ(roster.rows.size(), 3u);
    }
    ChangeSet changes;
    // One change line for gold and one for the items, so two. The 500 potions take the lowest 500
    // empty slots, 0 to 499.
    changes.gold = AmountEdit{AmountEdit::Mode::add, 1};
    changes.item_additions.push_back({"Potion", 321, 500});
    {
        const auto lines = preview_change_set(changes, source);
        ASSERT_TRUE(lines.ok()) << lines.error();
        EXPECT_EQ(lines->size(), 2u);
    }
    const Written written = write_through(dir, source, changes);
    ASSERT_TRUE(written.reloaded);
    // The non-hex line under key 7 is never parsed and survives the write byte for byte.
    EXPECT_EQ(parsed_value(*written.reloaded, "Game Data", "7"), junk);
    const auto storage = parse_records(*read_blob(*written.reloaded, "Storage", "1"));
    // Items fill existing empty slots and never add any, so the slot count is unchanged; slot 500
    // is the first one left at 0.
    ASSERT_EQ(storage.size(), slots);
    EXPECT_EQ(storage[499].number, 321);
    EXPECT_EQ(storage[500].number, 0);
}

}  // namespace
}  // namespace qm
