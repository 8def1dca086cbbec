// Any bytes as Items.csv: the catalogue never fails, every id is 320 plus the index of a record
// in the file whose first field is the item's name, and the whole selection agrees with an
// independent reading of the record rules.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/item_catalogue.h"
#include "core/text.h"
#include "fuzz_check.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// The record rules byte by byte: every character they treat specially is ASCII, and in valid
// UTF-8 no byte of a longer character equals an ASCII byte.
Records reference_records(std::string_view text) {
    Records records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
                continue;
            }
            quoted = false;
            continue;  // the next character follows the rules outside quotes
        }
        if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
        } else if (c == '"') {
            quoted = true;
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

bool qualifies(const std::vector<std::string>& record) {
    if (record.size() < 2) return false;
    if (qm::trim_white_space(record[0]).empty() || record[0] == "Empty") return false;
    const std::string& what = record[1];
    return what.find("restores") != std::string::npos ||
           what.find("permanent") != std::string::npos || what.find("Token") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text = qm::utf8_lossy(bytes);
    FUZZ_CHECK(qm::is_valid_utf8(text));
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

    const Records records = reference_records(text);
    FUZZ_CHECK(qm::split_csv_records(text) == records);

    const qm::ItemCatalogue catalogue = qm::parse_item_catalogue(bytes);
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const qm::CatalogueItem& item = catalogue[i];
        // One entry per name, ordered by the names' bytes: lists and lookups rely on it.
        if (i > 0) FUZZ_CHECK(catalogue[i - 1].name < item.name);
        FUZZ_CHECK(qm::is_valid_utf8(item.name));
        FUZZ_CHECK(item.id >= qm::item_id_base);
        const std::uint64_t index = item.id - qm::item_id_base;
        FUZZ_CHECK(index < records.size());
        FUZZ_CHECK(records[index][0] == item.name && qualifies(records[index]));
        FUZZ_CHECK(qm::find_item(catalogue, item.name) == &item);
    }

    // A name given twice keeps its last record.
    std::map<std::string, std::uint64_t> expected;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (qualifies(records[i])) expected[records[i][0]] = qm::item_id_base + i;
    }
    FUZZ_CHECK(catalogue.size() == expected.size());
    for (const auto& [name, id] : expected) {
        const qm::CatalogueItem* item = qm::find_item(catalogue, name);
        FUZZ_CHECK(item != nullptr && item->id == id);
    }
    return 0;
}
