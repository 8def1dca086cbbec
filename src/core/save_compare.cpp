#include "core/save_compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/change_lines.h"
#include "core/text.h"

namespace qm {
namespace {

// Equal, or both not a number: a value that reads the same is no change.
bool same_number(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::size_t entry_end(const RecordEntry& entry) {
    return entry.offset + (entry.kind == RecordEntry::Kind::number ? 12 : 8 + entry.text.size());
}

bool same_entry(const Bytes& a, const RecordEntry& x, const Bytes& b, const RecordEntry& y) {
    if (x.kind != y.kind) return false;
    if (x.kind == RecordEntry::Kind::text) return x.text == y.text;
    return std::memcmp(a.data() + x.offset + 4, b.data() + y.offset + 4, 8) == 0;  // every bit
}

// Whether two record streams differ at most in the entries at the positions `shown` (by
// entry index, where both hold an entry of the same kind): same header, same entries
// elsewhere, same bytes after the last entry.
bool differs_only_at(const Bytes& a, const Bytes& b, const std::vector<bool>& shown) {
    if (a.size() < record_header_size || b.size() < record_header_size) return a == b;
    if (!std::equal(a.begin(), a.begin() + record_header_size, b.begin())) return false;
    const std::vector<RecordEntry> x = parse_records(a);
    const std::vector<RecordEntry> y = parse_records(b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].kind != y[i].kind) return false;
        if ((i >= shown.size() || !shown[i]) && !same_entry(a, x[i], b, y[i])) return false;
    }
    const std::size_t tail_a = x.empty() ? record_header_size : entry_end(x.back());
    const std::size_t tail_b = y.empty() ? record_header_size : entry_end(y.back());
    return std::equal(a.begin() + tail_a, a.end(), b.begin() + tail_b, b.end());
}

// The positions of the entries at these byte offsets; with `class_after_exp`, also the text
// right after the entry at `exp_offset`, where read_character finds the class.
std::vector<bool> positions_of(const Bytes& bytes, const std::vector<std::size_t>& offsets,
                               std::optional<std::size_t> exp_offset = std::nullopt) {
    const std::vector<RecordEntry> entries = parse_records(bytes);
    std::vector<bool> shown(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        shown[i] = std::find(offsets.begin(), offsets.end(), entries[i].offset) != offsets.end() ||
                   (exp_offset && i > 0 && entries[i - 1].offset == *exp_offset &&
                    entries[i].kind == RecordEntry::Kind::text);
    }
    return shown;
}

// The value of (section, key) is the same in both, or differs only where the lines show it:
// then `patched` takes the value of `to`. False when it differs elsewhere too.
bool explain(SaveDocument& patched, const SaveDocument& to, std::string_view section,
             std::string_view key, const Bytes& from_bytes, const Bytes& to_bytes,
             const std::vector<bool>& shown) {
    const auto from_text = find_value(patched, section, key);
    const auto to_text = find_value(to, section, key);
    if (!from_text || !to_text) return false;
    if (*from_text == *to_text) return true;
    if (!differs_only_at(from_bytes, to_bytes, shown)) return false;
    set_override(patched, section, key, to_text->str());
    return true;
}

std::vector<bool> gold_positions(const GoldValue& gold) {
    return positions_of(gold.bytes, {gold.entry_offset});
}

std::vector<bool> character_positions(const CharacterRecord& record) {
    std::vector<std::size_t> offsets{record.level.entry_offset, record.exp.entry_offset};
    for (const NumberAt& stat : record.stats) offsets.push_back(stat.entry_offset);
    return positions_of(record.bytes, offsets, record.exp.entry_offset);
}

// The storage slots: number entries among the first storage_slot_limit.
std::vector<bool> slot_positions(const Bytes& storage) {
    const std::vector<RecordEntry> entries = parse_records(storage, storage_slot_limit);
    std::vector<bool> shown(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i)
        shown[i] = entries[i].kind == RecordEntry::Kind::number;
    return shown;
}

std::vector<std::string> character_changes(const CharacterRecord& a, const CharacterRecord& b) {
    std::vector<std::string> changes;
    if (a.class_name != b.class_name) {
        changes.push_back(class_change(latin1_to_utf8(a.class_name), latin1_to_utf8(b.class_name)));
    }
    for (const std::string_view stat : stat_display_order) {
        const std::size_t d = *stat_data_index(stat);
        if (!same_number(a.stats[d].value, b.stats[d].value)) {
            changes.push_back(value_change(stat, a.stats[d].value, b.stats[d].value));
        }
    }
    if (!same_number(a.level.value, b.level.value))
        changes.push_back(value_change("Lv", a.level.value, b.level.value));
    if (!same_number(a.exp.value, b.exp.value))
        changes.push_back(value_change("EXP", a.exp.value, b.exp.value));
    return changes;
}

// How many of each item the slots hold: every number other than 0 (an empty slot) and NaN.
std::map<double, std::int64_t> item_counts(const Bytes& storage) {
    std::map<double, std::int64_t> counts;
    for (const RecordEntry& entry : parse_records(storage, storage_slot_limit)) {
        if (entry.kind == RecordEntry::Kind::number && entry.number != 0.0 &&
            !std::isnan(entry.number)) {
            ++counts[entry.number];
        }
    }
    return counts;
}

std::string item_name(double id, const ItemNames& names) {
    // Whole ids below 2^64 are looked up; anything else was never an item of Items.csv.
    if (id >= 0 && id < 18446744073709551616.0 && id == std::nearbyint(id)) {
        const auto found = names.find(static_cast<std::uint64_t>(id));
        if (found != names.end()) return found->second;
    }
    return unknown_item;
}

void compare_items(const Bytes& from, const Bytes& to, const ItemNames& names,
                   SaveDifference& difference) {
    std::map<double, std::int64_t> counts = item_counts(to);
    for (const auto& [id, count] : item_counts(from)) counts[id] -= count;
    for (const auto& [id, more] : counts) {
        if (more == 0) continue;
        const auto quantity = static_cast<std::uint64_t>(more > 0 ? more : -more);
        difference.lines.push_back(item_line(more > 0 ? ItemMove::add : ItemMove::remove, quantity,
                                             item_name(id, names), format_change_value(id)));
        difference.items += quantity;
    }
}

}  // namespace

ItemNames item_names(const ItemCatalogue& catalogue) {
    ItemNames names;
    for (const CatalogueItem& item : catalogue) names.emplace(item.id, item.name);
    return names;
}

Result<ShownValues> read_shown_values(const SaveDocument& doc) {
    return memory_guarded([&]() -> Result<ShownValues> {
        Result<GoldValue> gold = read_gold(doc);
        if (!gold) return fail(gold.error());
        ShownValues values{std::move(*gold), {}, {}};
        const std::size_t count = count_keys(doc, "Characters");
        for (std::size_t index = 0; index < count; ++index) {
            Result<CharacterRecord> record = read_character(doc, index);
            if (!record) return fail(character_name(index) + ": " + record.error());
            values.characters.push_back(std::move(*record));
        }
        Result<Bytes> storage = read_blob(doc, "Storage", "1");
        if (!storage) return fail(storage.error());
        values.storage = std::move(*storage);
        return values;
    });
}

SaveDifference compare_saves(const SaveDocument& from, const ShownValues& a, const SaveDocument& to,
                             const ShownValues& b, const ItemNames& names) {
    SaveDifference difference;
    // The current file with every difference the lines show put in: when it then renders to
    // the other file byte for byte, the lines say everything.
    SaveDocument patched{from.source_path, from.parsed, {}};
    bool explained = true;

    if (!same_number(a.gold.value, b.gold.value)) {
        difference.lines.push_back(gold_line(a.gold.value, b.gold.value));
        difference.gold = true;
    }
    explained &=
        explain(patched, to, "Game Data", "0", a.gold.bytes, b.gold.bytes, gold_positions(a.gold));

    const std::size_t count = std::max(a.characters.size(), b.characters.size());
    for (std::size_t index = 0; index < count; ++index) {
        const bool in_from = index < a.characters.size();
        const bool in_to = index < b.characters.size();
        std::vector<std::string> changes;
        if (in_from && in_to) {
            changes = character_changes(a.characters[index], b.characters[index]);
            explained &=
                explain(patched, to, "Characters", std::to_string(index), a.characters[index].bytes,
                        b.characters[index].bytes, character_positions(a.characters[index]));
        } else {
            changes.push_back(in_to ? "will be added" : "will be removed");
            explained = false;  // a whole record no line shows
        }
        if (changes.empty()) continue;
        const CharacterRecord& shown = in_from ? a.characters[index] : b.characters[index];
        difference.lines.push_back(
            character_line(index, latin1_to_utf8(shown.class_name), changes));
        ++difference.characters;
    }

    compare_items(a.storage, b.storage, names, difference);
    explained &=
        explain(patched, to, "Storage", "1", a.storage, b.storage, slot_positions(a.storage));

    difference.unshown = !explained || !renders_to(patched, document_text(to));
    return difference;
}

}  // namespace qm
