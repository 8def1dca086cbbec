/*
 * Reads gold and each character's record out of a save document's hex blobs, and turns them into
 * roster rows. read_character decodes the blob under "Characters"/index and finds the first
 * "stats" and "info" text markers. The number entries right after them give the stats in data
 * order, then level, a middle value and experience, with an optional class text four entries past
 * "info". build_roster reads indices from 0 up to the key count, stops at the first character that
 * fails, and keeps the rows built so far. Each value keeps its entry's offset so it can be located
 * again in the decoded bytes.
 */
#include "core/save_model.h"

#include <cmath>
#include <limits>

#include "core/text.h"

namespace qm {
namespace {

// Names for character indices 0 to 29; character_name gives "#" plus the index for any index past
// this list.
constexpr std::array<std::string_view, 30> roster_names = {
    "Irving", "Garrick", "Alden",  "Maren",  "Elias",   "Cia",    "Alexa",  "Lincoln",
    "Sophia", "Sloane",  "Corvan", "Sara",   "Samara",  "Brooke", "Bianca", "Monroe",
    "Benji",  "Caius",   "Vesta",  "Iris",   "Faust",   "Ford",   "Maeve",  "Thae'Lanel",
    "Fenton", "Wren",    "Rose",   "Aurima", "Liberty", "Helena"};

// Linear, case-sensitive scan that returns the first position holding exactly `name`.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& names,
                                    std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return i;
    return std::nullopt;
}

// Index of the first text entry that reads exactly `marker`.
std::optional<std::size_t> find_marker(const std::vector<RecordEntry>& entries,
                                       std::string_view marker) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == RecordEntry::Kind::text && entries[i].text == marker) return i;
    return std::nullopt;
}

// The `count` number entries right after position `marker`, or a message.
Status numbers_after(const std::vector<RecordEntry>& entries, std::size_t marker, std::size_t count,
                     NumberAt* out) {
    for (std::size_t i = 1; i <= count; ++i) {
        // `marker` comes from find_marker, so it is below size and the subtraction cannot wrap;
        // this asks whether marker + i is past the end. Example: 10 entries, marker 7, count 3: i
        // = 1 and 2 pass, and i = 3 fails because 10 - 7 <= 3. On failure `out` may already be
        // partly filled.
        if (entries.size() - marker <= i) return fail("missing token");
        const RecordEntry& entry = entries[marker + i];
        if (entry.kind != RecordEntry::Kind::number) return fail("not a number");
        // The offset is that of the entry's tag; the binary64 value sits 4 bytes after it.
        out[i - 1] = NumberAt{entry.offset, entry.number};
    }
    return success();
}

}  // namespace

std::optional<std::size_t> stat_data_index(std::string_view name) {
    return index_of(stat_data_order, name);
}

std::optional<std::size_t> stat_display_index(std::string_view name) {
    return index_of(stat_display_order, name);
}

std::int64_t to_int64(double value) {
    using limits = std::numeric_limits<std::int64_t>;
    if (std::isnan(value)) return 0;
    // 2^63 is exact in binary64; every double below it and at or above -2^63 converts safely.
    constexpr double two_63 = 9223372036854775808.0;
    // Example: 1e19 returns the maximum; -2^63 itself passes the next test and converts exactly to
    // the minimum.
    if (value >= two_63) return limits::max();
    if (value < -two_63) return limits::min();
    // The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<std::int64_t>(value);
}

Result<GoldValue> read_gold(const SaveDocument& doc) {
    // Gold is entry 1 of blob "Game Data"/"0"; entry 0 is not inspected.
    auto bytes = read_blob(doc, "Game Data", "0");
    if (!bytes) return fail(bytes.error());
    const auto entries = parse_records(*bytes);
    if (entries.size() < 2) return fail("Game Data 0 is too short");
    if (entries[1].kind != RecordEntry::Kind::number) return fail("Gold value is not a number");
    // The decoded bytes are returned with the value and its offset, so a number can be rewritten
    // at that offset in the same buffer.
    return GoldValue{std::move(bytes).value(), entries[1].offset, entries[1].number};
}

Result<CharacterRecord> read_character(const SaveDocument& doc, std::size_t index) {
    auto bytes = read_blob(doc, "Characters", std::to_string(index));
    if (!bytes) return fail(bytes.error());
    const auto entries = parse_records(*bytes);
    // The markers are searched separately, so "info" may come before or after "stats".
    const auto stats = find_marker(entries, "stats");
    if (!stats) return fail("missing 'stats'");
    const auto info = find_marker(entries, "info");
    if (!info) return fail("missing 'info'");

    CharacterRecord record;
    if (auto ok = numbers_after(entries, *stats, stat_count, record.stats.data()); !ok)
        return fail(ok.error());
    std::array<NumberAt, 3> info_numbers;
    if (auto ok = numbers_after(entries, *info, info_numbers.size(), info_numbers.data()); !ok)
        return fail(ok.error());
    record.level = info_numbers[0];
    record.info_middle = info_numbers[1];
    record.exp = info_numbers[2];
    // The class name is the entry just after the three info numbers. It is taken only when that
    // entry exists and is text; otherwise class_name stays empty.
    const std::size_t class_at = *info + 4;
    if (class_at < entries.size() && entries[class_at].kind == RecordEntry::Kind::text)
        record.class_name = entries[class_at].text;
    record.bytes = std::move(bytes).value();
    return record;
}

std::string character_name(std::size_t index) {
    if (index < roster_names.size()) return std::string(roster_names[index]);
    std::string name = "#";  // appended, not "#" + text: GCC 12 warns falsely on that form
    name += std::to_string(index);
    return name;
}

Roster build_roster(const SaveDocument& doc) {
    Roster roster;
    // Characters are read as keys "0", "1", … up to count - 1, so the key count is taken to mean
    // contiguous indices from 0.
    const std::size_t count = count_keys(doc, "Characters");
    roster.rows.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const auto record = read_character(doc, index);
        if (!record) {
            roster.failure = RosterFailure{index, record.error()};
            // Later characters are not tried; rows holds only the characters before `index`.
            break;
        }
        RosterRow row;
        row.name = character_name(index);
        row.class_name = latin1_to_utf8(record->class_name);
        row.level = to_int64(record->level.value);
        row.exp = to_int64(record->exp.value);
        // Every name in stat_data_order also appears in stat_display_order, so the dereference
        // always finds a position. Example: d = 2 is "SPD", which lands in display column 7.
        for (std::size_t d = 0; d < stat_count; ++d) {
            // Matched by name: data order and display order differ.
            row.stats[*stat_display_index(stat_data_order[d])] = to_int64(record->stats[d].value);
        }
        roster.rows.push_back(std::move(row));
    }
    // Unlike a character failure, an unreadable gold value is not reported; gold simply stays 0.
    if (const auto gold = read_gold(doc)) roster.gold = gold->value;
    return roster;
}

std::vector<std::size_t> empty_slots(const std::vector<RecordEntry>& entries) {
    std::vector<std::size_t> slots;
    // Only the first 500 entries are candidates. The result holds entry indices, not byte offsets.
    // Both 0.0 and -0.0 compare equal to 0.0 and count as empty.
    const std::size_t limit = std::min(entries.size(), storage_slot_limit);
    for (std::size_t i = 0; i < limit; ++i)
        if (entries[i].kind == RecordEntry::Kind::number && entries[i].number == 0.0)
            slots.push_back(i);
    return slots;
}

}  // namespace qm
