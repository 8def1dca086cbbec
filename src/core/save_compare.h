#pragma once
// What going from one save to another changes, told in the change lines' own form
// (core/change_lines.h): gold, each character's stats, level and EXP by name and class, and
// the items storage gains or loses, with exact values. The restore's question shows this for
// every save a backup would bring back. Nothing here touches a file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/item_catalogue.h"
#include "core/result.h"
#include "core/save_document.h"
#include "core/save_model.h"
#include "core/value_blob.h"

namespace qm {

// Item names by id, for the item lines; an id without a name is shown as unknown_item.
using ItemNames = std::map<std::uint64_t, std::string>;
ItemNames item_names(const ItemCatalogue& catalogue);
inline constexpr const char* unknown_item = "unknown item";

// What the editor shows of a save, decoded: the gold, every character (keys 0, 1, … of
// [Characters], as the roster reads them) and the storage list.
struct ShownValues {
    GoldValue gold;
    std::vector<CharacterRecord> characters;
    Bytes storage;
};
// Fails with the first value that cannot be read, as the roster and the change set name it.
Result<ShownValues> read_shown_values(const SaveDocument& doc);

struct SaveDifference {
    std::vector<std::string> lines;  // the gold line, the character lines, the item lines
    bool gold = false;
    std::size_t characters = 0;  // characters with a line
    std::uint64_t items = 0;     // items added plus items taken out
    // The files differ in more than the lines say: values the editor does not show, or the
    // layout of the file.
    bool unshown = false;
};

// The lines for going from `from` to `to` (documents as loaded, with their shown values):
// the gold line, then one line per character that differs, in index order (its stats in the
// roster's order, then Lv, then EXP; a class that differs first), then one line per item id
// whose count in the first storage_slot_limit slots differs, in id order.
SaveDifference compare_saves(const SaveDocument& from, const ShownValues& from_values,
                             const SaveDocument& to, const ShownValues& to_values,
                             const ItemNames& names);

}  // namespace qm
