#pragma once
// The items a player may queue for storage, read once from the game's Items.csv.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

constexpr std::uint64_t item_id_base = 320;

struct CatalogueItem {
    std::string name;  // first field, untrimmed, UTF-8
    std::uint64_t id = 0;
};

// One item per name, ordered by the names' UTF-8 bytes: a list shows any row of it at once.
using ItemCatalogue = std::vector<CatalogueItem>;

// The item of that name, or null.
const CatalogueItem* find_item(const ItemCatalogue& catalogue, std::string_view name);

// Never fails: anything unreadable gives an empty catalogue.
ItemCatalogue load_item_catalogue(const std::filesystem::path& game_folder);
// The same selection on the file's bytes.
ItemCatalogue parse_item_catalogue(std::string_view bytes);
// The comma-separated record rules alone (text already decoded to UTF-8).
std::vector<std::vector<std::string>> split_csv_records(std::string_view utf8);

}  // namespace qm
