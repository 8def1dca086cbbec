#pragma once
// One save file in memory. Bytes are kept as they were read (one char per byte);
// render() rebuilds only the value lines that have an override.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace qm {

using SectionMap = std::map<std::string, std::map<std::string, std::string>>;
using OverrideMap = std::map<std::pair<std::string, std::string>, std::string>;

struct SaveDocument {
    std::filesystem::path source_path;  // exactly as the caller passed it
    std::string text;                   // the file's bytes, one char per byte
    SectionMap sections;                // as parsed; never changed afterwards
    OverrideMap overrides;              // (section, key) -> replacement value text
};

// Reads the whole file and parses it; fails with "Cannot read {path}: {reason}" or
// "Not a valid Dark Deity save (missing [{name}] section)".
Result<SaveDocument> load_save_document(const std::filesystem::path& path);

// The same parser on bytes already in memory (no file access); `path` is only recorded.
Result<SaveDocument> parse_save_document(const std::filesystem::path& path, std::string bytes);

// Override first, then the parsed value; else "missing [{section}] {key}".
Result<std::string> lookup_value(const SaveDocument& doc, std::string_view section,
                                 std::string_view key);
void set_override(SaveDocument& doc, std::string_view section, std::string_view key,
                  std::string value);
std::size_t count_keys(const SaveDocument& doc, std::string_view section);
// The value as read from the file; overrides are not consulted.
std::optional<std::string> parsed_value(const SaveDocument& doc, std::string_view section,
                                        std::string_view key);
std::string render(const SaveDocument& doc);

// "battlesave.ini" or "save" + digits + ".ini", any letter case.
bool is_save_file_name(std::string_view name);

}  // namespace qm
