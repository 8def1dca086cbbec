#include "core/save_document.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/paths.h"
#include "core/platform.h"
#include "core/text.h"

namespace qm {
namespace {

// One piece of the text: the bytes up to and including an LF (or up to the end).
struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view content;  // the piece without its trailing run of CR and LF
};

// Calls `visit` for every piece of `text`, in order, with no allocation per line.
template <class Visit>
void for_each_piece(std::string_view text, Visit&& visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1
               : text.size();
        std::size_t content_end = end;
        while (content_end > pos &&
               (text[content_end - 1] == '\r' || text[content_end - 1] == '\n'))
            --content_end;
        visit(Piece{pos, end, text.substr(pos, content_end - pos)});
        pos = end;
    }
}

std::optional<std::string_view> section_name(std::string_view content) {
    if (content.size() < 2 || content.front() != '[' || content.back() != ']') return std::nullopt;
    return content.substr(1, content.size() - 2);
}

struct ValueLine {
    std::string_view key;
    std::string_view value;
};

std::optional<ValueLine> value_line(std::string_view content) {
    const std::size_t eq = content.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const std::string_view key = content.substr(0, eq);
    if (!is_ascii_digits(key)) return std::nullopt;
    const std::string_view quoted = content.substr(eq + 1);
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    return ValueLine{key, quoted.substr(1, quoted.size() - 2)};
}

SectionMap parse_sections(std::string_view text) {
    using Keys = std::map<std::string, std::string>;
    SectionMap sections;
    Keys* current = nullptr;
    // Keys usually come in ascending number order, which is mostly ascending byte order
    // too: inserting just after the previous key skips the tree search in most cases.
    Keys::iterator hint;
    for_each_piece(text, [&](const Piece& piece) {
        if (const auto name = section_name(piece.content)) {
            current = &sections[std::string(*name)];
            hint = current->end();
        } else if (current) {
            if (const auto line = value_line(piece.content)) {
                // The last of several equal keys wins.
                const auto it = current->insert_or_assign(hint, std::string(line->key),
                                                          std::string(line->value));
                hint = std::next(it);
            }
        }
    });
    return sections;
}

using KeyOverride = std::pair<std::string_view, const std::string*>;

// The overridden keys of one section, sorted by key (the map's own order).
void collect_overrides(const OverrideMap& overrides, std::string_view section,
                       std::vector<KeyOverride>& out) {
    out.clear();
    auto it = overrides.lower_bound({std::string(section), std::string()});
    for (; it != overrides.end() && it->first.first == section; ++it)
        out.emplace_back(it->first.second, &it->second);
}

const std::string* find_override(const std::vector<KeyOverride>& keys, std::string_view key) {
    const auto it =
        std::lower_bound(keys.begin(), keys.end(), key,
                         [](const KeyOverride& k, std::string_view v) { return k.first < v; });
    return it != keys.end() && it->first == key ? it->second : nullptr;
}

}  // namespace

Result<SaveDocument> load_save_document(const std::filesystem::path& path) {
    return memory_guarded([&]() -> Result<SaveDocument> {
        auto bytes = platform::read_file(path);
        if (!bytes) return fail("Cannot read " + path_text(path) + ": " + bytes.error());
        return parse_save_document(path, std::move(bytes).value());
    });
}

Result<SaveDocument> parse_save_document(const std::filesystem::path& path, std::string bytes) {
    SaveDocument doc;
    doc.source_path = path;
    doc.text = std::move(bytes);
    doc.sections = parse_sections(doc.text);
    for (const char* required : {"Characters", "Storage", "Game Data"}) {
        if (doc.sections.find(required) == doc.sections.end())
            return fail(std::string("Not a valid Dark Deity save (missing [") + required +
                        "] section)");
    }
    return doc;
}

Result<std::string> lookup_value(const SaveDocument& doc, std::string_view section,
                                 std::string_view key) {
    const auto over = doc.overrides.find({std::string(section), std::string(key)});
    if (over != doc.overrides.end()) return over->second;
    if (auto parsed = parsed_value(doc, section, key)) return std::move(*parsed);
    return fail("missing [" + std::string(section) + "] " + std::string(key));
}

void set_override(SaveDocument& doc, std::string_view section, std::string_view key,
                  std::string value) {
    doc.overrides.insert_or_assign({std::string(section), std::string(key)}, std::move(value));
}

std::size_t count_keys(const SaveDocument& doc, std::string_view section) {
    const auto it = doc.sections.find(std::string(section));
    return it == doc.sections.end() ? 0 : it->second.size();
}

std::optional<std::string> parsed_value(const SaveDocument& doc, std::string_view section,
                                        std::string_view key) {
    const auto sec = doc.sections.find(std::string(section));
    if (sec == doc.sections.end()) return std::nullopt;
    const auto it = sec->second.find(std::string(key));
    if (it == sec->second.end()) return std::nullopt;
    return it->second;
}

std::string render(const SaveDocument& doc) {
    if (doc.overrides.empty()) return doc.text;
    const std::string_view text = doc.text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t copied = 0;
    // Lines before the first section line are never rebuilt: `keys` stays empty there.
    std::vector<KeyOverride> keys;
    for_each_piece(text, [&](const Piece& piece) {
        if (const auto name = section_name(piece.content)) {
            collect_overrides(doc.overrides, *name, keys);
            return;
        }
        if (keys.empty()) return;
        const auto line = value_line(piece.content);
        if (!line) return;
        const std::string* value = find_override(keys, line->key);
        if (!value) return;
        out.append(text.substr(copied, piece.begin - copied));
        out.append(line->key);
        out.append("=\"");
        out.append(*value);
        out.push_back('"');
        // The piece's own terminator: its run of CR and LF, possibly empty.
        const std::size_t content_end = piece.begin + piece.content.size();
        out.append(text.substr(content_end, piece.end - content_end));
        copied = piece.end;
    });
    out.append(text.substr(copied));
    return out;
}

bool is_save_file_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    if (lower == "battlesave.ini") return true;
    const std::string_view view = lower;
    constexpr std::string_view prefix = "save";
    constexpr std::string_view suffix = ".ini";
    if (view.size() <= prefix.size() + suffix.size()) return false;
    if (!view.starts_with(prefix) || !view.ends_with(suffix)) return false;
    return is_ascii_digits(view.substr(prefix.size(), view.size() - prefix.size() - suffix.size()));
}

}  // namespace qm
