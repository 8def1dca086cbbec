/*
 * Loads a save's bytes, indexes its sections and serves its values through a SaveDocument, which
 * layers per-(section, key) overrides over parsed text shared by every document made from the same
 * read. A lookup tries the overrides first, then the indexed text. An override may hold only the
 * head of a value and take the rest from the file. Output is produced by render_pieces, which
 * walks the file and splices rebuilt value lines in; render, rendered_size, render_to and
 * renders_to all run it over the same sorted list from rebuilt_lines. Reloading compares the file
 * to the text already held, so an unchanged file is not kept twice.
 */
#include "core/save_document.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/paths.h"
#include "core/text.h"
#include "os/files.h"
#include "os/memory.h"

namespace qm {
namespace {

// A document without parsed text reads as an empty save: lookups find nothing instead of
// dereferencing a null pointer.
const ParsedSave& parsed_of(const SaveDocument& doc) {
    static const ParsedSave empty;
    return doc.parsed ? *doc.parsed : empty;
}

// The file's own value for (section, key), ignoring overrides: a view into the shared text, valid
// while doc.parsed lives; nullopt when the section or key is absent.
std::optional<std::string_view> parsed_view(const SaveDocument& doc, std::string_view section,
                                            std::string_view key) {
    const ParsedSave& parsed = parsed_of(doc);
    const IndexedSection* found = find_section(parsed.index, parsed.text, section);
    if (!found) return std::nullopt;
    const auto line = find_key(*found, parsed.text, key);
    if (!line) return std::nullopt;
    const ValueLineParts parts = value_line_parts(parsed.text, *line);
    return std::string_view(parsed.text)
        .substr(parts.value_begin, parts.value_end - parts.value_begin);
}

// The value an override gives: its text, then the rest of the file's value when it keeps it.
ValueText override_text(const SaveDocument& doc, std::string_view section, std::string_view key,
                        const Override& over) {
    ValueText value{over.text, {}};
    if (!over.keeps_rest) return value;
    // Example: file value "abcdef", override "XY" that keeps the rest: head "XY", rest "cdef". A
    // file value no longer than the head leaves rest empty.
    if (const auto parsed = parsed_view(doc, section, key);
        parsed && parsed->size() > over.text.size())
        value.rest = parsed->substr(over.text.size());
    return value;
}

// A value line that render() rebuilds: where it begins, and its new value.
struct Rebuilt {
    std::size_t line_begin;
    ValueText value;
};

// Every value line under an overridden (section, key), in file order. Only the lines of
// overridden sections are visited; a value line before the first section line is in none.
std::vector<Rebuilt> rebuilt_lines(const SaveDocument& doc) {
    const ParsedSave& parsed = parsed_of(doc);
    std::vector<Rebuilt> rebuilt;
    std::vector<std::pair<std::string_view, ValueText>> keys;  // one section's
    // The map orders its entries by (section, key), so one section's overrides are consecutive and
    // gathered by the inner loop in ascending byte order, which lower_bound below relies on.
    for (auto it = doc.overrides.begin(); it != doc.overrides.end();) {
        const std::string& name = it->first.first;
        keys.clear();
        for (; it != doc.overrides.end() && it->first.first == name; ++it) {
            // byte-wise, as the map holds them
            keys.emplace_back(it->first.second,
                              override_text(doc, name, it->first.second, it->second));
        }
        const IndexedSection* section = find_section(parsed.index, parsed.text, name);
        // An overridden section the file lacks has no lines to rebuild, so its overrides add
        // nothing to the output.
        if (!section) continue;
        // Each value line is matched on its own, so a key written twice in a section has both
        // lines rebuilt.
        for_each_value_line(*section, parsed.text, [&](std::size_t begin) {
            const std::string_view key = line_key(parsed.text, begin);
            const auto found = std::lower_bound(
                keys.begin(), keys.end(), key,
                [](const auto& entry, std::string_view k) { return entry.first < k; });
            if (found != keys.end() && found->first == key)
                rebuilt.push_back({begin, found->second});
        });
    }
    // Sections were visited in map order, not file order; render_pieces copies forward from the
    // end of the previous line, so the lines must ascend.
    std::sort(rebuilt.begin(), rebuilt.end(),
              [](const Rebuilt& a, const Rebuilt& b) { return a.line_begin < b.line_begin; });
    return rebuilt;
}

// The rendered file as consecutive pieces: stretches of the file as read, and for each
// rebuilt line its key and opening quote, the new value (its two stretches), then its closing
// quote and its own line end (a run of CR and LF, possibly empty), all but the value taken
// from the file.
template <class Visit>
void render_pieces(const SaveDocument& doc, const std::vector<Rebuilt>& rebuilt, Visit&& visit) {
    const std::string_view text = parsed_of(doc).text;
    std::size_t copied = 0;
    for (const Rebuilt& line : rebuilt) {
        const ValueLineParts parts = value_line_parts(text, line.line_begin);
        // From the end of the last piece up to the value: the file's text before the line, this
        // line's key and its opening quote.
        visit(text.substr(copied, parts.value_begin - copied));
        visit(line.value.head);
        if (!line.value.rest.empty()) visit(line.value.rest);
        // The file's own closing quote and line end follow the new value; the next copy starts
        // after them.
        visit(text.substr(parts.value_end, parts.line_end - parts.value_end));
        copied = parts.line_end;
    }
    // The rest of the file after the last rebuilt line, or the whole file when nothing is rebuilt.
    visit(text.substr(copied));
}

// One half of a load's progress: `from` to `from` + 0.5 as `progress` goes from 0 to 1.
LoadProgress half_of(const LoadProgress& progress, float from) {
    if (!progress) return {};
    // The caller's progress is captured by reference, so the returned function is only good while
    // that LoadProgress lives. Example: from 0.5, done 0.4 reports 0.7.
    return [&progress, from](float done) { progress(from + 0.5f * done); };
}

// The file's bytes, read once a chunk at a time: nothing when they are exactly `known`, so
// that an unchanged save is never held twice; all of them otherwise. Fails as read_save_bytes
// does; `progress` goes from 0 to 1.
Result<std::optional<std::string>> read_unless_same(const std::filesystem::path& path,
                                                    std::string_view known,
                                                    const LoadProgress& progress) {
    std::size_t same = 0;              // bytes found the same so far
    std::optional<std::string> other;  // from the first chunk that differs on
    // Each chunk is only counted while it matches `known` at `same`; from the first chunk that
    // does not (or that runs past the end of known) on, the bytes are collected into `other`.
    const Status read = os::read_chunks(path, os::read_step, [&](std::string_view chunk) {
        // `same` never passes known.size(), so nothing wraps around.
        if (!other && known.size() - same >= chunk.size() &&
            std::memcmp(known.data() + same, chunk.data(), chunk.size()) == 0) {
            same += chunk.size();
        } else {
            if (!other) {
                // Room for at least known's size, then the matching prefix taken from known, since
                // those bytes were never kept. Example: known of 10 bytes, first chunk of 4
                // matches, second differs: other = known[0,4) + second chunk.
                other.emplace(os::take_room(std::max(known.size(), same + chunk.size())));
                other->append(known.substr(0, same));
            }
            other->append(chunk);
        }
        const std::size_t done = other ? other->size() : same;
        // Progress is measured against the known size and capped at 1, since a longer file passes
        // it.
        if (progress && !known.empty())
            progress(std::min(1.0f, static_cast<float>(done) / static_cast<float>(known.size())));
    });
    if (!read) return fail("Cannot read " + path_text(path) + ": " + read.error());
    // A file that matched throughout but ended early is a shorter, different file; only an exact
    // match returns nothing.
    if (!other && same != known.size()) other.emplace(known.substr(0, same));  // cut short
    return other;
}

}  // namespace

ParsedSave::~ParsedSave() {
    os::keep_bytes(std::move(text));
}

std::optional<std::string> missing_section_message(
    const std::function<bool(std::string_view)>& has_section) {
    // The first required section, in required_sections order, that the predicate reports missing;
    // nullopt when all are there.
    for (const std::string_view name : required_sections) {
        if (!has_section(name))
            return "Not a valid Dark Deity save (missing [" + std::string(name) + "] section)";
    }
    return std::nullopt;
}

Result<std::string> read_save_bytes(const std::filesystem::path& path,
                                    const LoadProgress& progress) {
    os::ReadProgress read_progress;
    if (progress) {
        read_progress = [&progress](std::uint64_t done, std::uint64_t size) {
            // An empty file reports done at once rather than dividing by zero.
            progress(size == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(size));
        };
    }
    auto bytes = os::read_file(path, os::no_limit, read_progress);
    if (!bytes) return fail("Cannot read " + path_text(path) + ": " + bytes.error());
    return bytes;
}

Result<SaveDocument> load_save_document(const std::filesystem::path& path,
                                        const LoadProgress& progress) {
    return memory_guarded([&]() -> Result<SaveDocument> {
        // Reading fills the first half of the progress, parsing the second.
        auto bytes = read_save_bytes(path, half_of(progress, 0.0f));
        if (!bytes) return fail(bytes.error());
        return parse_save_document(path, std::move(bytes).value(), half_of(progress, 0.5f));
    });
}

Result<SaveDocument> reload_save_document(const std::filesystem::path& path,
                                          const SaveDocument& known, const LoadProgress& progress) {
    return memory_guarded([&]() -> Result<SaveDocument> {
        // Nothing to compare against: a plain load.
        if (!known.parsed) return load_save_document(path, progress);
        auto bytes = read_unless_same(path, known.parsed->text, half_of(progress, 0.0f));
        if (!bytes) return fail(bytes.error());
        // Identical bytes: the new document shares known's parsed text and starts with no
        // overrides, so known's overrides are not carried over.
        if (!*bytes) return SaveDocument{path, known.parsed, {}};
        return parse_save_document(path, std::move(**bytes), half_of(progress, 0.5f));
    });
}

Result<SaveDocument> parse_save_document(const std::filesystem::path& path, std::string bytes,
                                         const LoadProgress& progress) {
    // Shared, so documents reloaded from unchanged bytes point at this one ParsedSave.
    auto parsed = std::make_shared<ParsedSave>();
    parsed->text = std::move(bytes);
    IndexProgress index_progress;
    if (progress) {
        index_progress = [&progress, size = parsed->text.size()](std::size_t scanned) {
            progress(static_cast<float>(scanned) / static_cast<float>(size));
        };
    }
    // The sections every reader asks for are listed in the same pass; others when asked for.
    parsed->index = build_index(parsed->text, index_progress,
                                {required_sections.begin(), required_sections.end()});
    // A file without every required section is refused, with the first missing one named.
    if (auto missing = missing_section_message([&](std::string_view name) {
            return find_section(parsed->index, parsed->text, name) != nullptr;
        }))
        return fail(std::move(*missing));
    SaveDocument doc;
    doc.source_path = path;
    doc.parsed = std::move(parsed);
    return doc;
}

std::string_view document_text(const SaveDocument& doc) {
    return parsed_of(doc).text;
}

std::string ValueText::str() const {
    std::string text;
    text.reserve(size());
    text.append(head).append(rest);
    return text;
}

// Two values are equal when their joined text is. Example: a = "abc"+"def", b = "ab"+"cdef": split
// 2, longer a, middle 1; "ab"="ab", "c"="c", "def"="def". Equal head lengths give middle 0, so
// heads then rests are compared.
bool operator==(const ValueText& a, const ValueText& b) {
    if (a.size() != b.size()) return false;
    // Compared stretch by stretch where they meet, without building either.
    const std::size_t split = std::min(a.head.size(), b.head.size());
    const ValueText& longer = a.head.size() > split ? a : b;
    const ValueText& shorter = a.head.size() > split ? b : a;
    const std::size_t middle = longer.head.size() - split;
    return a.head.substr(0, split) == b.head.substr(0, split) &&
           longer.head.substr(split) == shorter.rest.substr(0, middle) &&
           longer.rest == shorter.rest.substr(middle);
}

Result<std::string> lookup_value(const SaveDocument& doc, std::string_view section,
                                 std::string_view key) {
    if (const auto value = find_value(doc, section, key)) return value->str();
    return fail("missing [" + std::string(section) + "] " + std::string(key));
}

std::optional<ValueText> find_value(const SaveDocument& doc, std::string_view section,
                                    std::string_view key) {
    // An override wins over the file; the empty check avoids building the two key strings when
    // none exist.
    if (!doc.overrides.empty()) {
        const auto over = doc.overrides.find({std::string(section), std::string(key)});
        if (over != doc.overrides.end()) return override_text(doc, section, key, over->second);
    }
    if (const auto parsed = parsed_view(doc, section, key)) return ValueText{*parsed, {}};
    return std::nullopt;
}

void set_override(SaveDocument& doc, std::string_view section, std::string_view key,
                  std::string value) {
    // keeps_rest false: the override is the whole value, whatever the file holds.
    doc.overrides.insert_or_assign({std::string(section), std::string(key)},
                                   Override{std::move(value), false});
}

// Replaces the first head.size() bytes of the current value. While the file still supplies the
// bytes past the head (no override, or one that keeps the rest and is no longer than the head),
// only the head is stored. Otherwise the full value is built: current "abcdef" from a whole
// override, head "XY", gives "XYcdef". A key found nowhere gets the head alone.
void set_override_head(SaveDocument& doc, std::string_view section, std::string_view key,
                       std::string head) {
    const auto current = find_value(doc, section, key);
    const auto over = doc.overrides.find({std::string(section), std::string(key)});
    // The bytes after the new head are the file's when no override holds any of them.
    const bool rest_is_parsed =
        over == doc.overrides.end() ||
        (over->second.keeps_rest && over->second.text.size() <= head.size());
    if (current && rest_is_parsed && parsed_view(doc, section, key)) {
        doc.overrides.insert_or_assign({std::string(section), std::string(key)},
                                       Override{std::move(head), true});
        return;
    }
    std::string value = std::move(head);
    if (current && current->size() > value.size()) {
        const std::string whole = current->str();
        value.append(std::string_view(whole).substr(value.size()));
    }
    set_override(doc, section, key, std::move(value));
}

std::size_t count_keys(const SaveDocument& doc, std::string_view section) {
    const ParsedSave& parsed = parsed_of(doc);
    const IndexedSection* found = find_section(parsed.index, parsed.text, section);
    // A missing section counts as no keys.
    return found ? key_count(*found, parsed.text) : 0;
}

std::optional<std::string> parsed_value(const SaveDocument& doc, std::string_view section,
                                        std::string_view key) {
    const auto value = parsed_view(doc, section, key);
    if (!value) return std::nullopt;
    return std::string(*value);
}

SectionMap parsed_sections(const SaveDocument& doc) {
    const ParsedSave& parsed = parsed_of(doc);
    SectionMap sections;
    // Overrides are ignored; sections of the same name merge into one entry, and a key written
    // twice keeps its later line's value.
    for (const IndexedSection& section : parsed.index.sections) {
        const std::string_view name =
            std::string_view(parsed.text).substr(section.name_begin, section.name_size);
        auto& keys = sections[std::string(name)];
        for_each_value_line(section, parsed.text, [&](std::size_t begin) {
            const ValueLineParts parts = value_line_parts(parsed.text, begin);
            keys.insert_or_assign(
                std::string(line_key(parsed.text, begin)),
                parsed.text.substr(parts.value_begin, parts.value_end - parts.value_begin));
        });
    }
    return sections;
}

void render_to(const SaveDocument& doc, const std::function<void(std::string_view)>& visit) {
    render_pieces(doc, rebuilt_lines(doc), visit);
}

std::size_t rendered_size(const SaveDocument& doc) {
    std::size_t size = 0;
    // Sums the pieces without building the text, so a save's size is known before anything is
    // written.
    render_pieces(doc, rebuilt_lines(doc), [&](std::string_view piece) { size += piece.size(); });
    return size;
}

std::string render(const SaveDocument& doc) {
    const std::vector<Rebuilt> rebuilt = rebuilt_lines(doc);
    std::size_t size = 0;
    // Two passes over one rebuilt list: sizes first, so the output is reserved once and filled
    // without growing.
    render_pieces(doc, rebuilt, [&](std::string_view piece) { size += piece.size(); });
    std::string out;
    os::reserve_bytes(out, size);
    render_pieces(doc, rebuilt, [&](std::string_view piece) { out.append(piece); });
    return out;
}

bool renders_to(const SaveDocument& doc, std::string_view bytes) {
    std::size_t at = 0;
    bool same = true;
    render_pieces(doc, rebuilt_lines(doc), [&](std::string_view piece) {
        // Once a piece differs, `same` stays false and the comparison is skipped; the size test
        // comes first so memcmp never reads past `bytes`.
        same = same && bytes.size() - at >= piece.size() &&
               std::memcmp(bytes.data() + at, piece.data(), piece.size()) == 0;
        at += piece.size();
    });
    // Every piece matched and the rendering used up all of `bytes`, so a longer file is not a
    // match.
    return same && at == bytes.size();
}

Result<std::vector<std::optional<std::string_view>>> find_parsed_values(
    std::string_view bytes,
    const std::vector<std::pair<std::string_view, std::string_view>>& wanted) {
    const std::vector<std::string_view> required(required_sections.begin(),
                                                 required_sections.end());
    ScannedValues scanned = scan_values(bytes, required, wanted);
    if (auto missing = missing_section_message([&](std::string_view name) {
            // `seen` follows the order of `required`; each name's index is where it stands in that
            // list.
            return scanned.seen[static_cast<std::size_t>(
                std::find(required.begin(), required.end(), name) - required.begin())];
        }))
        return fail(std::move(*missing));
    return std::move(scanned.values);
}

bool is_save_file_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    if (lower == "battlesave.ini") return true;
    const std::string_view view = lower;
    constexpr std::string_view prefix = "save";
    constexpr std::string_view suffix = ".ini";
    // The length test leaves at least one character between "save" and ".ini": "save.ini" fails,
    // "Save12.INI" passes, compared in lower case.
    if (view.size() <= prefix.size() + suffix.size()) return false;
    if (!view.starts_with(prefix) || !view.ends_with(suffix)) return false;
    return is_ascii_digits(view.substr(prefix.size(), view.size() - prefix.size() - suffix.size()));
}

}  // namespace qm
