// Any bytes through the save parser: a refusal names the first missing section, otherwise the
// sections match an independent reading of the line rules, rendering without overrides gives
// the input back, and an override on an existing value line is what a second load reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/save_document.h"
#include "fuzz_check.h"

namespace {

using qm::OverrideMap;
using qm::SectionMap;

// Pieces of the text, each ending just after an LF; the last one is whatever follows.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::size_t len = lf == std::string_view::npos ? text.size() : lf + 1;
        out.push_back(text.substr(0, len));
        text.remove_prefix(len);
    }
    return out;
}

std::string_view strip_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

std::optional<std::string> section_name(std::string_view piece) {
    const std::string_view s = strip_line_end(piece);
    if (s.size() < 2 || s.front() != '[' || s.back() != ']') return std::nullopt;
    return std::string(s.substr(1, s.size() - 2));
}

struct ValueLine {
    std::string key;
    std::string value;
};

std::optional<ValueLine> value_line(std::string_view piece) {
    const std::string_view s = strip_line_end(piece);
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const std::string_view key = s.substr(0, eq);
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const std::string_view value = s.substr(eq + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    return ValueLine{std::string(key), std::string(value.substr(1, value.size() - 2))};
}

SectionMap reference_sections(std::string_view text) {
    SectionMap sections;
    std::optional<std::string> current;
    for (const std::string_view piece : pieces(text)) {
        if (auto name = section_name(piece)) {
            sections[*name];
            current = std::move(name);
        } else if (auto line = value_line(piece); line && current) {
            sections[*current][line->key] = line->value;
        }
    }
    return sections;
}

std::string reference_render(std::string_view text, const OverrideMap& overrides) {
    std::string out;
    std::optional<std::string> current;  // no section before the first section line
    for (const std::string_view piece : pieces(text)) {
        if (auto name = section_name(piece)) {
            current = std::move(name);
        } else if (auto line = value_line(piece); line && current) {
            const auto it = overrides.find({*current, line->key});
            if (it != overrides.end()) {
                const std::string_view stripped = strip_line_end(piece);
                out += line->key + "=\"" + it->second.text + "\"";
                out += piece.substr(stripped.size());
                continue;
            }
        }
        out += piece;
    }
    return out;
}

std::optional<std::string> missing_required(const SectionMap& sections) {
    for (const char* name : {"Characters", "Storage", "Game Data"}) {
        if (!sections.count(name)) {
            return "Not a valid Dark Deity save (missing [" + std::string(name) + "] section)";
        }
    }
    return std::nullopt;
}

// Keys of value lines before the first section line: never part of any section.
std::vector<std::string> keys_before_first_section(std::string_view text) {
    std::vector<std::string> keys;
    for (const std::string_view piece : pieces(text)) {
        if (section_name(piece)) break;
        if (auto line = value_line(piece)) keys.push_back(line->key);
    }
    return keys;
}

// An override value built from the input: any bytes except LF, which would split the line.
std::string override_value(std::string_view input) {
    std::string value(input.substr(0, 24));
    for (char& c : value) {
        if (c == '\n') c = 'A';
    }
    return "0F" + value;
}

std::size_t pick(std::string_view input, std::size_t count) {
    std::size_t h = input.size();
    for (const unsigned char c : input.substr(input.size() > 8 ? input.size() - 8 : 0)) {
        h = h * 131 + c;
    }
    return h % count;
}

void check_override(const std::string& input, const qm::SaveDocument& parsed,
                    const std::string& section, const std::string& key) {
    qm::SaveDocument doc = parsed;
    const std::string value = override_value(input);
    qm::set_override(doc, section, key, value);

    const std::string rendered = qm::render(doc);
    FUZZ_CHECK(rendered == reference_render(input, doc.overrides));

    const auto looked_up = qm::lookup_value(doc, section, key);
    FUZZ_CHECK(looked_up.ok() && *looked_up == value);
    FUZZ_CHECK(qm::parsed_value(doc, section, key) == qm::parsed_value(parsed, section, key));

    const auto again = qm::parse_save_document("again.ini", rendered);
    FUZZ_CHECK_MSG(again.ok(), again.ok() ? "" : again.error());
    SectionMap expected = qm::parsed_sections(parsed);
    if (expected.count(section) && expected[section].count(key)) expected[section][key] = value;
    FUZZ_CHECK(qm::parsed_sections(*again) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const SectionMap expected = reference_sections(input);

    const auto doc = qm::parse_save_document("fuzz.ini", input);
    if (const auto missing = missing_required(expected)) {
        FUZZ_CHECK(!doc.ok());
        FUZZ_CHECK_MSG(doc.error() == *missing, doc.error());
        return 0;
    }
    FUZZ_CHECK_MSG(doc.ok(), doc.ok() ? "" : doc.error());
    FUZZ_CHECK(doc->parsed && doc->parsed->text == input);
    FUZZ_CHECK(doc->overrides.empty());
    FUZZ_CHECK(doc->source_path == "fuzz.ini");
    FUZZ_CHECK(qm::parsed_sections(*doc) == expected);
    FUZZ_CHECK(qm::render(*doc) == input);

    std::vector<std::pair<std::string, std::string>> existing;
    for (const auto& [section, keys] : expected) {
        FUZZ_CHECK(qm::count_keys(*doc, section) == keys.size());
        for (const auto& [key, value] : keys) {
            // Every key is found through the index, holding the last of its values.
            FUZZ_CHECK(qm::parsed_value(*doc, section, key) == value);
            existing.emplace_back(section, key);
        }
    }
    if (!existing.empty()) {
        const auto& [section, key] = existing[pick(input, existing.size())];
        check_override(input, *doc, section, key);
    }
    // Value lines above the first section line stay as they are, even under an override
    // for the empty section name.
    const auto early = keys_before_first_section(input);
    if (!early.empty()) check_override(input, *doc, "", early[pick(input, early.size())]);
    return 0;
}
