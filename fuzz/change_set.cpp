// Save bytes plus a small change set decoded from the input: applying it either fails with a
// message or gives lines and a document that renders and loads again, with every override
// read back as written, applied values inside their limits, and storage filled only in slots
// that were empty. Two applications to fresh copies agree.
//
// Input: one byte L, then L bytes that describe the change set, then the save.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/change_set.h"
#include "core/save_document.h"
#include "core/save_model.h"
#include "core/value_blob.h"
#include "fuzz_check.h"

namespace {

// Turns the description bytes into change-set fields. Once the bytes run out every read yields
// zero, so an input of any length still decodes to a complete change set, and the same bytes
// always decode to the same one.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::uint8_t byte() {
        if (bytes_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return b;
    }
    // Reads eight bytes big-endian, so the bytes 00 00 00 00 00 00 01 02 give 258. Bytes past the
    // end count as zero.
    std::uint64_t raw64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
        return v;
    }
    // The length is the first byte modulo max + 1: with max 8, a byte of 20 gives 20 % 9 = 2
    // characters. Each following byte becomes one character.
    std::string text(std::size_t max) {
        const std::size_t n = byte() % (max + 1);
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(byte());
        return out;
    }

  private:
    std::string_view bytes_;
};

constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// A byte below 240 picks a table entry by b % 16, so 17 gives table[1] = 1. From 240 up, the next
// eight bytes are read as raw bits and cast to signed, which reaches any 64-bit value. 2^53 + 1 is
// the smallest positive integer a double cannot hold exactly.
std::int64_t amount(Reader& in) {
    static constexpr std::int64_t table[] = {
        0,   1,     -1,      5,        12,        30,      99,      100,
        250, -1000, 9999999, 10000000, -10000000, i64_max, i64_min, (std::int64_t{1} << 53) + 1};
    const std::uint8_t b = in.byte();
    if (b >= 240) return static_cast<std::int64_t>(in.raw64());
    return table[b % std::size(table)];
}

qm::AmountEdit amount_edit(Reader& in) {
    qm::AmountEdit edit;
    // An odd byte means add and an even byte means set.
    edit.mode = in.byte() % 2 ? qm::AmountEdit::Mode::add : qm::AmountEdit::Mode::set;
    edit.amount = amount(in);
    return edit;
}

qm::StatEdit stat_edit(Reader& in) {
    static constexpr const char* names[] = {"HP",  "STR", "SPD", "DEF", "DEX", "MAG", "FOR",
                                            "MAS", "LCK", "hp",  "Str", "",    "LVL"};
    static constexpr const char* inputs[] = {
        "40",       "+10",   "-5",       "+-5",   "12.5",  "nan",    "NaN",
        "inf",      "-inf",  "infinity", "1e308", "1e309", "-1e309", "x5",
        "",         "+",     "++3",      "0x10",  "5 ",    "1e-320", "-0",
        "4.9e-324", "+++",   "-",        ".5",    "5.",    "1e",     "99999999999999999999999",
        "300",      "+-nan", "-nan"};
    qm::StatEdit edit;
    // The names include wrong-case and empty variants next to the real stats, and are picked by
    // byte % 13.
    edit.stat = names[in.byte() % std::size(names)];
    const std::uint8_t b = in.byte();
    // A byte of 224 or more gives free text of up to 8 characters. Any other byte picks one of the
    // 31 fixed inputs by b % 31.
    edit.input = b >= 224 ? in.text(8) : inputs[b % std::size(inputs)];
    return edit;
}

// Flag bit 0 adds a gold edit, bits 1-2 give 0 to 3 character edits, and (flags >> 3) % 3 gives 0
// to 2 item additions. For example, flags 0x0B gives gold, (11 >> 1) % 4 = 1 character edit and
// (11 >> 3) % 3 = 1 addition.
qm::ChangeSet change_set(Reader& in) {
    qm::ChangeSet changes;
    const std::uint8_t flags = in.byte();
    if (flags & 1) changes.gold = amount_edit(in);
    for (int c = (flags >> 1) % 4; c > 0; --c) {
        // Indices run from 0 to 33. Drawing the same index twice returns the same edit, so its
        // fields are merged or overwritten.
        qm::CharacterEdit& edit = changes.character_edits[in.byte() % 34];
        const std::uint8_t what = in.byte();
        // Bit 0 adds a level edit, bit 1 adds an exp edit, and bits 2-3 give 0 to 3 stat edits.
        if (what & 1) edit.level = amount_edit(in);
        if (what & 2) edit.exp = amount_edit(in);
        for (int s = (what >> 2) % 4; s > 0; --s) edit.stat_edits.push_back(stat_edit(in));
    }
    static constexpr std::uint64_t ids[] = {
        320, 321, 355, 0, (std::uint64_t{1} << 53) + 1, std::numeric_limits<std::uint64_t>::max()};
    static constexpr std::uint64_t quantities[] = {0, 1, 2, 3, 99, 499, 500, 501};
    for (int a = (flags >> 3) % 3; a > 0; --a) {
        qm::ItemAddition addition;
        addition.item_name = in.text(6);
        addition.item_id = ids[in.byte() % std::size(ids)];
        addition.quantity = quantities[in.byte() % std::size(quantities)];
        changes.item_additions.push_back(addition);
    }
    return changes;
}

// The length must be even and only 0-9 and A-F are accepted, so lower-case hex fails. The empty
// string passes.
bool is_upper_hex(std::string_view text) {
    if (text.size() % 2 != 0) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Only the exact name "HP" gets 250. Every other name, "hp" included, gets 99.
double stat_limit(std::string_view stat) {
    return stat == "HP" ? 250.0 : 99.0;
}

// The two buffers differ at most in the eight value bytes of number entries at `offsets`.
bool differ_only_at(const qm::Bytes& before, const qm::Bytes& after,
                    const std::vector<std::size_t>& offsets) {
    if (before.size() != after.size()) return false;
    std::vector<bool> may_change(before.size(), false);
    for (const std::size_t offset : offsets) {
        // Only bytes offset+4 to offset+11, the value after the four tag bytes, may differ. The
        // loop stops at the buffer's end in case an entry sits close to it.
        for (std::size_t i = offset + 4; i < offset + 12 && i < before.size(); ++i) {
            may_change[i] = true;
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!may_change[i] && before[i] != after[i]) return false;
    }
    return true;
}

// A value the editor wrote is inside its limits; a value outside them (NaN included) can
// only be the one the save already held.
void check_value(const qm::NumberAt& before, const qm::NumberAt& after, double low, double high) {
    FUZZ_CHECK(before.entry_offset == after.entry_offset);
    // Comparing bits rather than values lets an unchanged NaN pass. A changed value must satisfy
    // the range test, and a NaN never does.
    if (std::memcmp(&before.value, &after.value, sizeof(double)) == 0) return;
    FUZZ_CHECK(after.value >= low && after.value <= high);
}

void check_characters(const qm::ChangeSet& changes, const qm::SaveDocument& original,
                      const qm::SaveDocument& written, const qm::SaveDocument& reloaded) {
    for (const auto& [index, edit] : changes.character_edits) {
        const auto after = qm::read_character(reloaded, index);
        // No override for this character means the editor did not write it.
        if (!written.overrides.count({"Characters", std::to_string(index)})) {
            // Untouched: the same bytes as before (or the same failure).
            const auto before = qm::read_blob(original, "Characters", std::to_string(index));
            const auto now = qm::read_blob(reloaded, "Characters", std::to_string(index));
            // Either both reads fail, or both succeed with equal bytes.
            FUZZ_CHECK(before.ok() == now.ok() && (!before.ok() || *before == *now));
            continue;
        }
        const auto before = qm::read_character(original, index);
        FUZZ_CHECK(before.ok());
        FUZZ_CHECK_MSG(after.ok(), after.ok() ? "" : after.error());
        FUZZ_CHECK(before->bytes.size() == after->bytes.size());
        for (const qm::StatEdit& stat : edit.stat_edits) {
            const auto at = qm::stat_data_index(stat.stat);
            // An override exists, so application succeeded. Every stat name it applied must
            // therefore map to a data index.
            FUZZ_CHECK(at.has_value());
            check_value(before->stats[*at], after->stats[*at], 0.0, stat_limit(stat.stat));
        }
        // Level must end up between 1 and 30, and exp between 0 and 99.
        if (edit.level) check_value(before->level, after->level, 1.0, 30.0);
        if (edit.exp) check_value(before->exp, after->exp, 0.0, 99.0);
        // Every other byte of the record stays.
        std::vector<std::size_t> edited;
        // Collects the entry offsets of every edited field, so that differ_only_at allows changes
        // there alone.
        for (const qm::StatEdit& stat : edit.stat_edits) {
            edited.push_back(before->stats[*qm::stat_data_index(stat.stat)].entry_offset);
        }
        if (edit.level) edited.push_back(before->level.entry_offset);
        if (edit.exp) edited.push_back(before->exp.entry_offset);
        FUZZ_CHECK(differ_only_at(before->bytes, after->bytes, edited));
    }
}

void check_storage(const qm::ChangeSet& changes, const qm::SaveDocument& original,
                   const qm::SaveDocument& reloaded) {
    if (changes.item_additions.empty()) return;
    const auto before = qm::read_blob(original, "Storage", "1");
    const auto after = qm::read_blob(reloaded, "Storage", "1");
    FUZZ_CHECK(before.ok() && after.ok());
    const auto old_entries = qm::parse_records(*before);
    const auto new_entries = qm::parse_records(*after);
    FUZZ_CHECK(old_entries.size() == new_entries.size());

    // Slots that were empty before the change are the only places allowed to change.
    std::set<std::size_t> free_slots;
    std::vector<std::size_t> free_offsets;
    for (const std::size_t slot : qm::empty_slots(old_entries)) {
        free_slots.insert(slot);
        free_offsets.push_back(old_entries[slot].offset);
    }
    FUZZ_CHECK(differ_only_at(*before, *after, free_offsets));
    std::size_t expected_filled = 0;
    for (const qm::ItemAddition& addition : changes.item_additions) {
        // The id is compared as the double that storage holds. An id of 0 fills nothing, while any
        // other id, even the largest uint64, fills quantity slots.
        if (static_cast<double>(addition.item_id) != 0.0) expected_filled += addition.quantity;
    }
    std::size_t filled = 0;
    for (std::size_t i = 0; i < old_entries.size(); ++i) {
        FUZZ_CHECK(old_entries[i].kind == new_entries[i].kind);
        if (old_entries[i].kind != qm::RecordEntry::Kind::number) continue;
        const bool changed =
            std::memcmp(&old_entries[i].number, &new_entries[i].number, sizeof(double)) != 0;
        if (!changed) continue;
        FUZZ_CHECK(free_slots.count(i));  // only empty slots receive items
        // Two additions with non-zero ids and quantities 3 and 2 should leave exactly five changed
        // slots that are now non-zero.
        if (new_entries[i].number != 0.0) ++filled;
    }
    FUZZ_CHECK(filled == expected_filled);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) return 0;
    // The header length is the first byte, capped at what follows it. A 3-byte input whose first
    // byte is 200 gives a 2-byte description and an empty save.
    const std::size_t header =
        std::min<std::size_t>(static_cast<std::uint8_t>(input[0]), input.size() - 1);
    Reader reader(input.substr(1, header));
    const qm::ChangeSet changes = change_set(reader);

    const auto parsed = qm::parse_save_document("fuzz.ini", std::string(input.substr(1 + header)));
    // Saves that do not parse are not of interest here.
    if (!parsed.ok()) return 0;
    const qm::Roster roster = qm::build_roster(*parsed);
    // The roster never holds more rows than the Characters section has keys.
    FUZZ_CHECK(roster.rows.size() <= qm::count_keys(*parsed, "Characters"));

    // The change set is applied to two separate copies of the parsed save, so the messages, lines
    // and overrides of both results must match exactly.
    qm::SaveDocument doc = *parsed;
    const auto lines = qm::apply_change_set(changes, doc);
    qm::SaveDocument twin = *parsed;
    const auto twin_lines = qm::apply_change_set(changes, twin);
    FUZZ_CHECK(lines.ok() == twin_lines.ok());
    if (!lines.ok()) {
        FUZZ_CHECK(!lines.error().empty());
        FUZZ_CHECK(lines.error() == twin_lines.error());
        return 0;
    }
    FUZZ_CHECK(*lines == *twin_lines);
    FUZZ_CHECK(doc.overrides == twin.overrides);
    // An empty change set writes no lines, and a result with no lines leaves no overrides.
    if (qm::is_empty(changes)) FUZZ_CHECK(lines->empty());
    if (lines->empty()) FUZZ_CHECK(doc.overrides.empty());
    for (const std::string& line : *lines) FUZZ_CHECK(!line.empty());

    const std::string rendered = qm::render(doc);
    const auto reloaded = qm::parse_save_document("again.ini", rendered);
    FUZZ_CHECK_MSG(reloaded.ok(), reloaded.ok() ? "" : reloaded.error());
    // Each override must replace a key present in the input, be stored as upper-case hex, and read
    // back unchanged after render and reparse.
    for (const auto& [where, over] : doc.overrides) {
        const auto& [section, key] = where;
        const std::string value = *qm::lookup_value(doc, section, key);
        FUZZ_CHECK(qm::parsed_value(*parsed, section, key).has_value());
        FUZZ_CHECK(is_upper_hex(value));
        FUZZ_CHECK(qm::parsed_value(*reloaded, section, key) == value);
    }
    // Checked only when gold was requested and Game Data key 0 was overridden. Gold must end up
    // between 0 and 9999999, and only its eight value bytes may change.
    if (changes.gold && doc.overrides.count({"Game Data", "0"})) {
        const auto before = qm::read_gold(*parsed);
        const auto gold = qm::read_gold(*reloaded);
        FUZZ_CHECK(before.ok() && gold.ok() && gold->value >= 0.0 && gold->value <= 9999999.0);
        FUZZ_CHECK(differ_only_at(before->bytes, gold->bytes, {before->entry_offset}));
    }
    check_characters(changes, *parsed, doc, *reloaded);
    check_storage(changes, *parsed, *reloaded);
    return 0;
}
