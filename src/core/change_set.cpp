#include "core/change_set.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/save_model.h"
#include "core/text.h"
#include "core/value_blob.h"

namespace qm {
namespace {

struct Bounds {
    double low;
    double high;
};
constexpr Bounds gold_bounds{0, 9999999};
constexpr Bounds level_bounds{1, 30};
constexpr Bounds exp_bounds{0, 99};
constexpr Bounds hp_bounds{0, 250};
constexpr Bounds stat_bounds{0, 99};

// The clamped result of a set or add, or nothing when the stored value is to stay.
// A relative edit of a value that is not a number (or inf plus -inf) yields no number,
// and the editor never writes one.
std::optional<double> next_value(double current, double number, bool relative, Bounds bounds) {
    double value = relative ? current + number : number;
    if (std::isnan(value)) return std::nullopt;
    value = std::clamp(value, bounds.low, bounds.high);
    if (value == 0) value = 0.0;  // never store -0
    if (value == current) return std::nullopt;
    return value;
}

std::optional<double> next_amount(double current, const AmountEdit& edit, Bounds bounds) {
    return next_value(current, static_cast<double>(edit.amount), edit.mode == AmountEdit::Mode::add,
                      bounds);
}

RecordEntry number_entry(std::size_t offset) {
    RecordEntry entry;
    entry.kind = RecordEntry::Kind::number;
    entry.offset = offset;
    return entry;
}

Status apply_gold(const AmountEdit& edit, SaveDocument& doc, std::vector<std::string>& lines) {
    auto gold = read_gold(doc);
    if (!gold) return fail(gold.error());
    const auto value = next_amount(gold->value, edit, gold_bounds);
    if (!value) return success();
    write_number(gold->bytes, number_entry(gold->entry_offset), *value);
    store_blob(doc, "Game Data", "0", gold->bytes);
    lines.push_back(gold_line(gold->value, *value));
    return success();
}

// Applies one stat edit to the record's buffer; adds its change text when the value changes.
Status apply_stat(const StatEdit& edit, CharacterRecord& record,
                  std::vector<std::string>& changes) {
    const auto data_index = stat_data_index(edit.stat);
    if (!data_index) return fail("unknown stat " + edit.stat);
    const auto number = parse_stat_number(edit.input);
    if (!number) return fail("Value '" + edit.input + "' is not valid (" + edit.stat + ")");
    const bool relative = !edit.input.empty() && (edit.input[0] == '+' || edit.input[0] == '-');
    NumberAt& stat = record.stats[*data_index];
    const auto value =
        next_value(stat.value, *number, relative, edit.stat == "HP" ? hp_bounds : stat_bounds);
    if (!value) return success();
    write_number(record.bytes, number_entry(stat.entry_offset), *value);
    changes.push_back(value_change(edit.stat, stat.value, *value));
    stat.value = *value;  // a later edit of the same stat starts from here
    return success();
}

void apply_amount(const std::optional<AmountEdit>& edit, std::string_view label, Bounds bounds,
                  NumberAt& at, Bytes& bytes, std::vector<std::string>& changes) {
    if (!edit) return;
    const auto value = next_amount(at.value, *edit, bounds);
    if (!value) return;
    write_number(bytes, number_entry(at.entry_offset), *value);
    changes.push_back(value_change(label, at.value, *value));
    at.value = *value;
}

Status apply_character(std::size_t index, const CharacterEdit& edit, SaveDocument& doc,
                       std::vector<std::string>& lines) {
    auto record = read_character(doc, index);
    if (!record) return fail(record.error());
    std::vector<std::string> changes;
    for (const StatEdit& stat_edit : edit.stat_edits) {
        if (auto ok = apply_stat(stat_edit, *record, changes); !ok) return ok;
    }
    apply_amount(edit.level, "Lv", level_bounds, record->level, record->bytes, changes);
    apply_amount(edit.exp, "EXP", exp_bounds, record->exp, record->bytes, changes);
    if (changes.empty()) return success();

    store_blob(doc, "Characters", std::to_string(index), record->bytes);
    lines.push_back(character_line(index, latin1_to_utf8(record->class_name), changes));
    return success();
}

Status apply_items(const std::vector<ItemAddition>& additions, SaveDocument& doc,
                   std::vector<std::string>& lines) {
    // Slots are among the first entries only: the rest of a long value is checked as hex but
    // neither decoded nor re-encoded, and is written from where it lies.
    auto head = read_blob_head(doc, "Storage", "1", storage_slot_limit);
    if (!head) return fail(head.error());
    const auto entries = parse_records(head->bytes, storage_slot_limit);
    const auto free_slots = empty_slots(entries);
    std::size_t next_free = 0;
    for (const ItemAddition& addition : additions) {
        if (addition.quantity > free_slots.size() - next_free)
            return fail("Storage is full, not enough empty slots");
        // A quantity of 0 fills nothing, so it is no change and gets no line.
        if (addition.quantity == 0) continue;
        for (std::uint64_t n = 0; n < addition.quantity; ++n)
            write_number(head->bytes, entries[free_slots[next_free++]],
                         static_cast<double>(addition.item_id));
        lines.push_back(item_line(ItemMove::add, addition.quantity, addition.item_name,
                                  std::to_string(addition.item_id)));
    }
    if (next_free > 0) store_blob_head(doc, "Storage", "1", *head);
    return success();
}

}  // namespace

bool is_empty(const ChangeSet& changes) {
    return !changes.gold && changes.character_edits.empty() && changes.item_additions.empty();
}

std::optional<double> parse_stat_number(std::string_view input) {
    const std::size_t first = input.find_first_not_of('+');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view rest = input.substr(first);
    double value = 0;
    const char* end = rest.data() + rest.size();
    const auto [ptr, ec] = std::from_chars(rest.data(), end, value, std::chars_format::general);
    // Out-of-range decimals (1e400) are refused rather than guessed at; not-a-number is
    // refused because it would be written into the save as it is.
    if (ec != std::errc() || ptr != end || std::isnan(value)) return std::nullopt;
    return value;
}

Result<std::vector<std::string>> apply_change_set(const ChangeSet& changes, SaveDocument& doc) {
    return memory_guarded([&]() -> Result<std::vector<std::string>> {
        std::vector<std::string> lines;
        if (changes.gold) {
            if (auto ok = apply_gold(*changes.gold, doc, lines); !ok) return fail(ok.error());
        }
        for (const auto& [index, edit] : changes.character_edits) {
            if (auto ok = apply_character(index, edit, doc, lines); !ok) return fail(ok.error());
        }
        if (!changes.item_additions.empty()) {
            if (auto ok = apply_items(changes.item_additions, doc, lines); !ok) {
                return fail(ok.error());
            }
        }
        return lines;
    });
}

}  // namespace qm
