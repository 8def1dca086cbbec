/*
 * Tests the hex and record-buffer layer. decode_hex and encode_hex turn value text into bytes and
 * back. parse_records reads a header and then tagged entries, and it stops at an unknown tag or at
 * an entry that would run past the end. write_number overwrites the value of one number entry in
 * place, and store_blob keeps the edited buffer for later read_blob calls while the parsed file
 * value stays as it was. Offsets follow the sizes these tests rely on: a 12-byte header, a 12-byte
 * number entry, and a text entry of 8 bytes plus its characters.
 */
#include "core/value_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "support/fixtures.h"

namespace qm {
namespace {

using test::Records;

TEST(ValueBlob, DecodesHexOrNamesTheFault) {
    const struct {
        std::string text;
        std::optional<Bytes> bytes;
        std::string error;
    } cases[] = {
        {"", Bytes{}, ""},
        {"00", Bytes{0x00}, ""},
        {"ffA0", Bytes{0xFF, 0xA0}, ""},
        {"0123456789abcdefABCDEF",
         Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}, ""},
        {"abc", std::nullopt, "odd-length hex"},
        {"0g", std::nullopt, "unexpected hex character"},
        {"g0", std::nullopt, "unexpected hex character"},
        {"0x12", std::nullopt, "unexpected hex character"},
        {"12 34 ", std::nullopt, "unexpected hex character"},
        {"\xC3\xA9", std::nullopt, "unexpected hex character"},
        {std::string("0\0", 2), std::nullopt, "unexpected hex character"},
        {"0g1", std::nullopt, "odd-length hex"},  // length is checked first
    };
    // A case that has bytes must decode to exactly those bytes, and a case without them must fail
    // with exactly the named message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = decode_hex(c.text);
        if (c.bytes) {
            ASSERT_TRUE(decoded.ok()) << decoded.error();
            EXPECT_EQ(*decoded, *c.bytes);
        } else {
            ASSERT_FALSE(decoded.ok());
            EXPECT_EQ(decoded.error(), c.error);
        }
    }
}

// All 256 byte values go through, so every digit pair is produced, and 512 digits means exactly
// two per byte.
TEST(ValueBlob, EncodesUpperCaseAndRoundTripsEveryByte) {
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    const std::string hex = encode_hex(all);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(504), "FCFDFEFF");
    EXPECT_EQ(*decode_hex(hex), all);
    // Lower-case input comes back in upper case, so a round trip changes only the letter case.
    EXPECT_EQ(encode_hex(*decode_hex("deadbeef0a")), "DEADBEEF0A");
    EXPECT_EQ(encode_hex({}), "");
}

// Only the field that matches the kind is compared: number for number entries, text for text
// entries.
struct Expected {
    RecordEntry::Kind kind;
    std::size_t offset;
    double number = 0;
    std::string text = {};
};

void expect_entries(const Bytes& bytes, const std::vector<Expected>& expected) {
    const auto entries = parse_records(bytes);
    // The count is asserted before the loop, so a mismatch stops here instead of indexing past the
    // parsed entries.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(entries[i].kind, expected[i].kind);
        EXPECT_EQ(entries[i].offset, expected[i].offset);
        if (expected[i].kind == RecordEntry::Kind::number) {
            EXPECT_EQ(entries[i].number, expected[i].number);
        } else {
            EXPECT_EQ(entries[i].text, expected[i].text);
        }
    }
}

// Lowest byte first, so le32(7) gives 07 00 00 00, the form tags and text lengths take in a
// buffer.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

TEST(ValueBlob, ReadsEntriesUntilAnUnknownTagOrACutOffEntry) {
    using K = RecordEntry::Kind;
    // In "mixed entries" the offsets follow from the sizes: 12 (header), +12 for a number gives
    // 24, +8+5 for "stats" gives 37, +12 gives 49, and +8 for the empty text gives 57. Tag 0 is a
    // number and tag 1 is a text. Any entry that cannot fit ends parsing, and the earlier entries
    // are still returned.
    const Bytes header = test::record_header();
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<Expected> entries;
    } cases[] = {
        {"empty buffer", {}, {}},
        {"shorter than a header", Bytes(header.begin(), header.begin() + 5), {}},
        {"header only", header, {}},
        {"mixed entries",
         Records().number(1.5).text("stats").number(-2).text("").text("\xE9t\xE9").bytes(),
         {{K::number, 12, 1.5},
          {K::text, 24, 0, "stats"},
          {K::number, 37, -2},
          {K::text, 49, 0, ""},
          {K::text, 57, 0, "\xE9t\xE9"}}},
        {"unknown tag stops",
         Records().number(4).raw(le32(7)).number(5).bytes(),
         {{K::number, 12, 4}}},
        {"first tag unknown", Records().raw(le32(2)).number(5).bytes(), {}},
        {"text longer than the rest",
         Records().number(4).raw(le32(1)).raw(le32(6)).raw({'a', 'b', 'c', 'd', 'e'}).bytes(),
         {{K::number, 12, 4}}},
        {"text length near 2^32",
         Records().text("a").raw(le32(1)).raw(le32(0xFFFFFFFF)).raw(Bytes(16, 0x41)).bytes(),
         {{K::text, 12, 0, "a"}}},
        {"text length 2^32-8",
         Records().raw(le32(1)).raw(le32(0xFFFFFFF8)).raw(Bytes(8, 0x41)).bytes(),
         {}},
        {"text without room for its length", Records().raw(le32(1)).raw({9, 0}).bytes(), {}},
        {"number cut short",
         Records().text("x").raw(le32(0)).raw(Bytes(7, 0)).bytes(),
         {{K::text, 12, 0, "x"}}},
        {"three stray bytes at the end",
         Records().number(8).raw({0, 0, 0}).bytes(),
         {{K::number, 12, 8}}},
        {"text filling the buffer exactly",
         Records().text("abc").bytes(),
         {{K::text, 12, 0, "abc"}}},
    };
    // Each case runs through parse_records with its default limit, and SCOPED_TRACE names the
    // buffer that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_entries(c.bytes, c.entries);
    }
}

// The seed of 7 makes every run use the same 2000 buffers. Three bytes in four are 0, 1 or 2, so
// the tags and lengths often form chains of entries.
TEST(ValueBlob, ParsingArbitraryBytesStaysInsideTheBuffer) {
    // Random tags and lengths biased towards 0 and 1 so that entries actually chain.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes(rng() % 80);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : rng() % 3);
        for (const RecordEntry& e : parse_records(bytes)) {
            // A number is a 4-byte tag and an 8-byte value; a text is a tag, a 4-byte length and
            // its characters. Each entry must lie between the header and the buffer's end.
            const std::size_t size = e.kind == RecordEntry::Kind::number ? 12 : 8 + e.text.size();
            EXPECT_GE(e.offset, record_header_size);
            EXPECT_LE(e.offset + size, bytes.size());
        }
    }
}

TEST(ValueBlob, WritesALittleEndianBinary64OverOneNumberOnly) {
    SaveDocument doc = test::parsed(test::save_text(test::SaveSpec{}));
    const std::string old_hex = *lookup_value(doc, "Game Data", "0");
    auto bytes = read_blob(doc, "Game Data", "0");
    ASSERT_TRUE(bytes.ok());
    const auto entries = parse_records(*bytes);
    ASSERT_EQ(entries.size(), 2u);
    // entries[1] starts at byte 24 and its tag takes 4 bytes, so the value fills bytes 28 to 35.
    write_number(*bytes, entries[1], 1.0);
    // 1.0 is 3FF0000000000000; little-endian puts F0 3F last.
    const Bytes expected_value = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(Bytes(bytes->begin() + 28, bytes->begin() + 36), expected_value);
    EXPECT_EQ(parse_records(*bytes)[1].number, 1.0);
    // The first entry keeps its 3.0, so the write reaches only the entry it was given.
    EXPECT_EQ(parse_records(*bytes)[0].number, 3.0);

    store_blob(doc, "Game Data", "0", *bytes);
    const std::string new_hex = *lookup_value(doc, "Game Data", "0");
    ASSERT_EQ(new_hex.size(), old_hex.size());
    for (std::size_t i = 0; i < new_hex.size(); ++i) {
        // Bytes 28 to 35 are hex digits 56 to 71, so those 16 digits are the only ones allowed to
        // differ.
        if (i < 56 || i >= 72) {
            EXPECT_EQ(new_hex[i], old_hex[i]) << i;
        }
    }
    EXPECT_EQ(new_hex.substr(56, 16), "000000000000F03F");
    // Later reads see the stored bytes; the file's value is untouched.
    EXPECT_EQ(*read_blob(doc, "Game Data", "0"), *bytes);
    EXPECT_EQ(parsed_value(doc, "Game Data", "0"), old_hex);
}

// memcmp compares bit patterns because -0.0 equals 0.0 as a double, and an equality check could
// not tell whether the sign survived.
TEST(ValueBlob, KeepsTheSpecialValuesBitForBit) {
    for (const double v : {-0.0, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min(), -1e300}) {
        Bytes bytes = Records().number(0).bytes();
        write_number(bytes, parse_records(bytes)[0], v);
        const double back = parse_records(bytes)[0].number;
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
    }
}

TEST(ValueBlob, IgnoresAWriteThatWouldLeaveTheBuffer) {
    Bytes bytes = Records().number(5).bytes();
    const Bytes before = bytes;
    RecordEntry entry = parse_records(bytes)[0];
    // The buffer is 24 bytes long, so offset 13 puts the value at bytes 17 to 24, one past the
    // last byte.
    entry.offset = bytes.size() - 11;  // the value would run one byte past the end
    write_number(bytes, entry, 9);
    // Adding the entry's 12 bytes to this offset would exceed the largest size_t, and the buffer
    // must still stay unchanged.
    entry.offset = std::numeric_limits<std::size_t>::max() - 3;
    write_number(bytes, entry, 9);
    RecordEntry text;
    text.kind = RecordEntry::Kind::text;
    text.offset = 12;
    // An entry of text kind takes no number, even at a valid offset.
    write_number(bytes, text, 9);
    EXPECT_EQ(bytes, before);
}

// parse_records finds no entries in either buffer (header only, then an unknown first tag), yet
// store_blob keeps each one byte for byte.
TEST(ValueBlob, StoresAnUnreadableBufferBackUnchanged) {
    for (const Bytes& bytes : {test::record_header(), Records().raw(le32(7)).number(1).bytes()}) {
        SaveDocument doc = test::parsed(test::save_text(test::SaveSpec{}));
        ASSERT_TRUE(parse_records(bytes).empty());
        store_blob(doc, "Storage", "1", bytes);
        EXPECT_EQ(*read_blob(doc, "Storage", "1"), bytes);
    }
}

TEST(ValueBlob, ReadBlobReportsTheLookupBeforeTheHex) {
    SaveDocument doc = test::parsed(test::save_text(
        {{"Characters", {test::value_line("0", "abc"), test::value_line("1", "zz")}},
         {"Storage", {}},
         {"Game Data", {}}}));
    EXPECT_EQ(read_blob(doc, "Characters", "0").error(), "odd-length hex");
    EXPECT_EQ(read_blob(doc, "Characters", "1").error(), "unexpected hex character");
    // An empty section leaves key 1 missing, and the error names both the section and the key.
    EXPECT_EQ(read_blob(doc, "Storage", "1").error(), "missing [Storage] 1");
    // A stored blob repairs the lookup.
    store_blob(doc, "Characters", "0", {0xAB});
    EXPECT_EQ(*read_blob(doc, "Characters", "0"), Bytes{0xAB});
}

}  // namespace
}  // namespace qm
