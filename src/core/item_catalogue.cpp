#include "core/item_catalogue.h"

#include <algorithm>

#include "core/text.h"
#include "os/files.h"

namespace qm {
namespace {

// The second field of a record that the catalogue takes.
bool qualifies(const std::string& description) {
    for (const std::string_view word : {"restores", "permanent", "Token"}) {
        if (description.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::vector<std::vector<std::string>> split_csv_records(std::string_view utf8) {
    // Every character with a meaning here is ASCII, and UTF-8 never uses ASCII bytes inside
    // a longer character, so stepping through bytes is stepping through characters.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < utf8.size() && utf8[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;  // the next character follows the outside rules
            }
            continue;
        }
        switch (c) {
            case ',':
                record.push_back(std::move(field));
                field.clear();
                break;
            case '\n':
                record.push_back(std::move(field));
                field.clear();
                records.push_back(std::move(record));
                record.clear();
                break;
            case '\r':
                break;
            case '"':
                quoted = true;
                break;
            default:
                field += c;
        }
    }
    if (!field.empty() || !record.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

ItemCatalogue parse_item_catalogue(std::string_view bytes) {
    std::string text = utf8_lossy(bytes);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    ItemCatalogue catalogue;
    const std::vector<std::vector<std::string>> records = split_csv_records(text);
    // Every record counts towards the id, including the heading and skipped ones.
    for (std::size_t index = 0; index < records.size(); ++index) {
        const std::vector<std::string>& fields = records[index];
        if (fields.size() < 2) continue;
        const std::string& name = fields[0];
        if (trim_white_space(name).empty() || name == "Empty") continue;
        if (!qualifies(fields[1])) continue;
        catalogue.push_back(CatalogueItem{name, item_id_base + index});
    }
    // A name given twice keeps its last record: the stable sort leaves equal names in file
    // order, and the last of each run is kept.
    std::stable_sort(
        catalogue.begin(), catalogue.end(),
        [](const CatalogueItem& a, const CatalogueItem& b) { return a.name < b.name; });
    const auto kept = std::unique(
        catalogue.rbegin(), catalogue.rend(),
        [](const CatalogueItem& a, const CatalogueItem& b) { return a.name == b.name; });
    catalogue.erase(catalogue.begin(), kept.base());
    return catalogue;
}

const CatalogueItem* find_item(const ItemCatalogue& catalogue, std::string_view name) {
    const auto it = std::lower_bound(
        catalogue.begin(), catalogue.end(), name,
        [](const CatalogueItem& item, std::string_view n) { return item.name < n; });
    return it != catalogue.end() && it->name == name ? &*it : nullptr;
}

ItemCatalogue load_item_catalogue(const std::filesystem::path& game_folder) {
    Result<std::string> bytes = os::read_file(game_folder / "Items.csv");
    if (!bytes) return {};
    return parse_item_catalogue(*bytes);
}

}  // namespace qm
