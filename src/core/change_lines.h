#pragma once
// The change lines: how a change to gold, a character or storage is written, wherever one is
// shown (a preview, the question before a write, the question before a restore).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Rounded half to even (the load summary's gold, whole values of change lines), no fraction,
// "-" only when negative, NaN as "NaN", infinities as "inf"/"-inf".
std::string format_whole(double value);
// {old}/{new} of a change line: a whole value, NaN or an infinity as format_whole; a finite
// value with a fraction in plain decimal notation with the fewest digits that read back as
// the same binary64 (12.4, 1.5, 0.1), so a line never hides a change that will be written.
std::string format_change_value(double value);

// "Gold: {old} → {new}"
std::string gold_line(double old_value, double new_value);
// "{label} {old}→{new}": one change of a character ("STR 10→15", "Lv 5→6").
std::string value_change(std::string_view label, double old_value, double new_value);
// "Class {old}→{new}": a character's class changed (UTF-8).
std::string class_change(std::string_view old_class, std::string_view new_class);
// "{name} ({class}): {changes joined by ", "}"; the class in UTF-8.
std::string character_line(std::size_t index, std::string_view class_name,
                           const std::vector<std::string>& changes);

enum class ItemMove { add, remove };
// "Add {quantity} × {name} (id {id})", or "Remove …" for items taken out of storage.
std::string item_line(ItemMove move, std::uint64_t quantity, std::string_view name,
                      std::string_view id);

}  // namespace qm
