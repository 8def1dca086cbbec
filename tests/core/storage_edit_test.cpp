// Items added to storage: the value's digits are checked, only the entries up to the last
// slot are decoded, and the rest is written from where it lies. The result must be exactly
// what decoding the whole value, writing the slots and encoding all of it again gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/change_set.h"
#include "core/safe_write.h"
#include "core/save_model.h"
#include "core/value_blob.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using test::Records;

// The storage value by the whole road: every digit decoded, the slots written, all of it
// encoded again.
Result<std::string> storage_reencoded(std::string_view hex,
                                      const std::vector<ItemAddition>& additions) {
    Result<Bytes> bytes = decode_hex(hex);
    if (!bytes) return fail(bytes.error());
    const std::vector<RecordEntry> entries = parse_records(*bytes, storage_slot_limit);
    const std::vector<std::size_t> free_slots = empty_slots(entries);
    std::size_t next = 0;
    for (const ItemAddition& addition : additions) {
        if (addition.quantity > free_slots.size() - next)
            return fail("Storage is full, not enough empty slots");
        for (std::uint64_t n = 0; n < addition.quantity; ++n)
            write_number(*bytes, entries[free_slots[next++]],
                         static_cast<double>(addition.item_id));
    }
    return encode_hex(*bytes);
}

// A whole save whose Storage 1 is `hex`.
std::string save_with_storage(const std::string& hex) {
    auto sections = test::save_sections(test::SaveSpec{});
    sections[2].lines = {test::value_line("0", "00"), test::value_line("1", hex),
                         test::value_line("2", "AB")};
    return test::save_text(sections);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string with_digit(std::string text, std::size_t at, char digit) {
    text[at] = digit;
    return text;
}

// Upper-case digits after the entries: bytes beyond the last one, as a grown save has them.
std::string trailing_digits(std::size_t size) {
    std::string digits;
    digits.reserve(size);
    while (digits.size() < size) digits += "0123456789ABCDEF";
    digits.resize(size);
    return digits;
}

TEST(StorageEdit, WritesWhatTheWholeDecodeAndEncodeWrites) {
    // Entries past the slots hold letters too (-1.5 is BFF8...).
    const std::string slots =
        Records().number(320).repeat(0, 3).text("note").repeat(0, 600).repeat(-1.5, 9).hex();
    const std::string head = Records().repeat(0, 4).hex();
    // Past the 1 MB read-back chunk, with its first digits inside the first chunk.
    const std::string long_rest = trailing_digits((std::size_t{5} << 20) / 2);
    // A text entry whose length runs past the end: the entries stop before it.
    const std::string cut_off = Records().repeat(0, 2).raw({1, 0, 0, 0, 0xFF, 0xFF, 0, 0}).hex();
    struct Case {
        const char* name;
        std::string hex;
        bool keeps_rest;  // the written value keeps the file's digits after the slots in place
    };
    const std::vector<Case> cases = {
        {"empty storage", "", false},
        {"a header and no entries", Records().hex(), false},
        {"shorter than a header", "0A0B", false},
        {"odd length", slots + "A", false},
        {"odd length and a digit that is not hex", head + "0G1", false},
        {"not hex among the slots", with_digit(head, 30, 'G'), false},
        {"not hex far after the slots", slots + long_rest + "0g" + long_rest, false},
        {"slots, a text, and entries past the slots", slots, true},
        {"a long rest after the slots", head + long_rest, true},
        {"lower case among the slots only", lowered(head) + long_rest, true},
        {"lower case after the slots only", head + lowered(long_rest), false},
        {"lower case everywhere", lowered(slots), false},
        {"the empty slots are the last four", Records().repeat(320, 496).repeat(0, 9).hex(), true},
        {"an entry running past the end", cut_off + long_rest.substr(0, 64), true},
    };
    const std::vector<std::vector<ItemAddition>> additions = {
        {{"Potion", 400, 2}},
        {{"Potion", 400, 1}, {"Elixir", 0xABCDEF1234, 2}},
        {{"Bulk", 401, 4}},
    };
    test::TempDir folder;
    for (const Case& c : cases) {
        for (const auto& added : additions) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << added.size() << " additions of "
                                            << added.back().quantity);
            const std::string text = save_with_storage(c.hex);
            SaveDocument doc = test::parsed(text);
            ChangeSet changes;
            changes.item_additions = added;
            const auto lines = apply_change_set(changes, doc);
            const Result<std::string> expected = storage_reencoded(c.hex, added);
            if (!expected) {
                ASSERT_FALSE(lines.ok());
                EXPECT_EQ(lines.error(), expected.error());
                continue;
            }
            ASSERT_TRUE(lines.ok()) << lines.error();
            EXPECT_EQ(lines->size(), added.size());
            EXPECT_EQ(doc.overrides.at({"Storage", "1"}).keeps_rest, c.keeps_rest);
            EXPECT_TRUE(*lookup_value(doc, "Storage", "1") == *expected);
            EXPECT_TRUE(*read_blob(doc, "Storage", "1") == *decode_hex(*expected));

            SaveDocument whole = test::parsed(text);
            set_override(whole, "Storage", "1", *expected);
            const std::string rendered = render(whole);
            EXPECT_TRUE(render(doc) == rendered);
            // On the disk: written, read back in chunks, renamed.
            const Status written = safe_write(doc, folder / "Save1.ini", true, {.flush = false});
            ASSERT_TRUE(written.ok()) << written.error();
            EXPECT_TRUE(test::read_bytes(folder / "Save1.ini") == rendered);
        }
    }
}

}  // namespace
}  // namespace qm
