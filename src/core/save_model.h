#pragma once
// Where gold, characters and storage live inside a save document, and the roster.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/save_document.h"
#include "core/value_blob.h"

namespace qm {

constexpr std::size_t stat_count = 9;
// Order of the stats inside a character's record stream.
inline constexpr std::array<std::string_view, stat_count> stat_data_order = {
    "HP", "STR", "SPD", "DEF", "DEX", "MAG", "FOR", "MAS", "LCK"};
// Order of the roster columns and the change form's fields.
inline constexpr std::array<std::string_view, stat_count> stat_display_order = {
    "HP", "STR", "MAG", "DEF", "FOR", "DEX", "MAS", "SPD", "LCK"};

// Index into stat_data_order / stat_display_order for a stat name, or nothing.
std::optional<std::size_t> stat_data_index(std::string_view name);
std::optional<std::size_t> stat_display_index(std::string_view name);

constexpr std::size_t storage_slot_limit = 500;

struct NumberAt {
    std::size_t entry_offset = 0;
    double value = 0.0;
};

struct GoldValue {
    Bytes bytes;
    std::size_t entry_offset = 0;
    double value = 0.0;
};

struct CharacterRecord {
    Bytes bytes;
    std::array<NumberAt, stat_count> stats;  // data order
    NumberAt level;
    NumberAt info_middle;
    NumberAt exp;
    std::string class_name;  // Latin-1 bytes as stored
};

struct RosterRow {
    std::string name;
    std::string class_name;  // UTF-8, converted from the stored Latin-1 bytes
    std::int64_t level = 0;
    std::int64_t exp = 0;
    std::array<std::int64_t, stat_count> stats{};  // display order
};

struct RosterFailure {
    std::size_t index = 0;
    std::string message;
};

struct Roster {
    std::vector<RosterRow> rows;          // rows built before any failure
    double gold = 0.0;                    // 0 when the gold cannot be read
    std::optional<RosterFailure> failure;
};

// binary64 -> signed 64-bit: fraction dropped, NaN -> 0, out of range -> nearest limit.
std::int64_t to_int64(double value);

Result<GoldValue> read_gold(const SaveDocument& doc);
Result<CharacterRecord> read_character(const SaveDocument& doc, std::size_t index);
std::string character_name(std::size_t index);
Roster build_roster(const SaveDocument& doc);
std::vector<std::size_t> empty_slots(const std::vector<RecordEntry>& entries);

}  // namespace qm
