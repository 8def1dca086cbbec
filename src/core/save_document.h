#pragma once
// One save file in memory. Bytes are kept as they were read (one char per byte), with an
// index of where their sections and value lines are; render() rebuilds only the value lines
// that have an override.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/save_index.h"

namespace qm {

// The parsed sections as ordered maps of copies, keys byte-wise (see parsed_sections).
using SectionMap = std::map<std::string, std::map<std::string, std::string>>;

// A value line's replacement value: `text`, then, when `keeps_rest`, the value read from the
// file from text.size() on. A long storage value with a few slots written keeps its unchanged
// end where it lies instead of in a copy.
struct Override {
    std::string text;
    bool keeps_rest = false;
    friend bool operator==(const Override&, const Override&) = default;
};
using OverrideMap = std::map<std::pair<std::string, std::string>, Override>;

// A value as the document holds it, in two stretches: `rest` is empty but for an override
// that keeps the rest of the file's value.
struct ValueText {
    std::string_view head;
    std::string_view rest;
    std::size_t size() const { return head.size() + rest.size(); }
    std::string str() const;
    friend bool operator==(const ValueText& a, const ValueText& b);  // the same bytes
};

// The bytes of a save file and their index. Never changed after parsing, so documents read
// from the same bytes can share one.
struct ParsedSave {
    std::string text;  // the file's bytes, one char per byte
    SaveIndex index;

    ParsedSave() = default;
    ParsedSave(const ParsedSave&) = delete;
    ParsedSave& operator=(const ParsedSave&) = delete;
    // The bytes are offered for the next load of about their size (os/memory.h).
    ~ParsedSave();
};

struct SaveDocument {
    std::filesystem::path source_path;         // exactly as the caller passed it
    std::shared_ptr<const ParsedSave> parsed;  // set by every successful load or parse
    OverrideMap overrides;                     // (section, key) -> replacement value text
};

// The sections every save has, in the order a missing one is looked for.
inline constexpr std::array<std::string_view, 3> required_sections = {"Characters", "Storage",
                                                                      "Game Data"};
// "Not a valid Dark Deity save (missing [{name}] section)" for the first of them that
// `has_section` denies; nothing when it has them all.
std::optional<std::string> missing_section_message(
    const std::function<bool(std::string_view)>& has_section);

// How far a load is, from 0 to 1: reading the file is the first half, indexing it the second.
using LoadProgress = std::function<void(float done)>;

// The whole file; fails with "Cannot read {path}: {reason}". `progress` goes from 0 to 1.
Result<std::string> read_save_bytes(const std::filesystem::path& path,
                                    const LoadProgress& progress = {});

// Reads the whole file and parses it; fails with "Cannot read {path}: {reason}" or
// "Not a valid Dark Deity save (missing [{name}] section)".
Result<SaveDocument> load_save_document(const std::filesystem::path& path,
                                        const LoadProgress& progress = {});

// The same, but when the file still holds the bytes `known` was parsed from, the new
// document shares them and their index instead of holding a second copy.
Result<SaveDocument> reload_save_document(const std::filesystem::path& path,
                                          const SaveDocument& known,
                                          const LoadProgress& progress = {});

// The same parser on bytes already in memory (no file access); `path` is only recorded.
// `progress` goes from 0 to 1 as the bytes are indexed.
Result<SaveDocument> parse_save_document(const std::filesystem::path& path, std::string bytes,
                                         const LoadProgress& progress = {});

// The file's bytes (empty for a document that was never parsed).
std::string_view document_text(const SaveDocument& doc);

// Override first, then the parsed value; else "missing [{section}] {key}".
Result<std::string> lookup_value(const SaveDocument& doc, std::string_view section,
                                 std::string_view key);
// The same without copying: views into the document, valid while it is unchanged.
std::optional<ValueText> find_value(const SaveDocument& doc, std::string_view section,
                                    std::string_view key);
void set_override(SaveDocument& doc, std::string_view section, std::string_view key,
                  std::string value);
// The value becomes `head`, then its own bytes from head.size() on (it must be at least that
// long). Those bytes stay where they lie when they are the file's.
void set_override_head(SaveDocument& doc, std::string_view section, std::string_view key,
                       std::string head);
std::size_t count_keys(const SaveDocument& doc, std::string_view section);
// The value as read from the file; overrides are not consulted.
std::optional<std::string> parsed_value(const SaveDocument& doc, std::string_view section,
                                        std::string_view key);
// Every parsed section with its keys and values, copied.
SectionMap parsed_sections(const SaveDocument& doc);

std::string render(const SaveDocument& doc);
// The size of render(doc), found without building it.
std::size_t rendered_size(const SaveDocument& doc);
// The same bytes as consecutive pieces, views into the document (stretches of the file as
// read, override values): `visit` is told each in order. Nothing is built.
void render_to(const SaveDocument& doc, const std::function<void(std::string_view)>& visit);
// Whether render(doc) would give exactly these bytes, found without building it.
bool renders_to(const SaveDocument& doc, std::string_view bytes);

// Reads bytes by the loader's rules without building a document: fails with the loader's
// message for a missing section; otherwise gives, for each wanted (section, key), the value
// that parsed_value would give on a document of these bytes (a view into them).
Result<std::vector<std::optional<std::string_view>>> find_parsed_values(
    std::string_view bytes,
    const std::vector<std::pair<std::string_view, std::string_view>>& wanted);

// "battlesave.ini" or "save" + digits + ".ini", any letter case.
bool is_save_file_name(std::string_view name);

}  // namespace qm
