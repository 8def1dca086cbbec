/*
 * Turns a RestoreComparison into the player's text: file-by-file change lines, a one-line summary,
 * and a note naming files that changed after the question was asked. Each function walks
 * comparison.files in the order given; restore_change_lines holds back the unchanged names to put
 * them together at the end, and restore_summary totals character and item counts over all files to
 * choose its wording.
 */
#include "app/restore_preview.h"

#include "core/paths.h"

namespace qm {
namespace {

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += between;
        text += parts[i];
    }
    return text;
}

// Only a count of exactly one takes the singular: "1 item", "2 items", "0 items".
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void changed_file_lines(const FileComparison& file, std::vector<std::string>& lines) {
    const std::string name = path_text(file.name);
    const SaveDifference& difference = file.difference;
    // A changed file whose difference has no lines still gets a line of its own, so it is never
    // silent in the list.
    if (difference.lines.empty()) {
        lines.push_back(name + ": differs only in data the editor does not show");
        return;
    }
    lines.push_back(name + ":");
    for (const std::string& line : difference.lines) lines.push_back("  " + line);
    // The unshown flag adds a closing line after the shown change lines.
    if (difference.unshown) lines.push_back("  Other data differs too (not shown by the editor)");
}

}  // namespace

std::vector<std::string> restore_change_lines(const RestoreComparison& comparison) {
    std::vector<std::string> lines;
    std::vector<std::string> unchanged;
    for (const FileComparison& file : comparison.files) {
        const std::string name = path_text(file.name);
        switch (file.change) {
            case FileChange::unchanged:
                unchanged.push_back(name);
                break;
            case FileChange::changed:
                changed_file_lines(file, lines);
                break;
            case FileChange::added:
                lines.push_back(name + ": will be added");
                break;
            case FileChange::unreadable:
                // Sizes read as now → backup, for example "a.ini: differs (2048 → 1990 bytes;
                // reason)".
                lines.push_back(name + ": differs (" + std::to_string(file.size_now) + " \u2192 " +
                                std::to_string(file.size_in_backup) + " bytes; " + file.reason +
                                ")");
                break;
            case FileChange::not_restored:
                lines.push_back(name + ": not restored (" + file.reason + ")");
                break;
        }
    }
    // Unchanged files always come after every other line, whatever their place in
    // comparison.files.
    if (!unchanged.empty()) lines.push_back(joined(unchanged, ", ") + ": unchanged");
    // Only reached when comparison.files is empty, since each file case adds either a line or an
    // unchanged name.
    if (lines.empty()) lines.push_back("The backup holds no saves: nothing would change.");
    return lines;
}

std::string restore_summary(const RestoreComparison& comparison) {
    std::size_t characters = 0;
    std::uint64_t items = 0;
    bool gold = false;
    bool other = false;
    std::uint64_t added = 0;
    std::uint64_t unreadable = 0;
    std::uint64_t not_restored = 0;
    for (const FileComparison& file : comparison.files) {
        const SaveDifference& difference = file.difference;
        characters += difference.characters;
        items += difference.items;
        gold = gold || difference.gold;
        // A changed file with no lines counts as other data, matching the line changed_file_lines
        // gives it.
        other = other || difference.unshown ||
                (file.change == FileChange::changed && difference.lines.empty());
        // Each flag adds 0 or 1 to its count.
        added += file.change == FileChange::added;
        unreadable += file.change == FileChange::unreadable;
        not_restored += file.change == FileChange::not_restored;
    }
    std::vector<std::string> differing;
    if (characters > 0) differing.push_back(counted(characters, "character", "characters"));
    if (gold) differing.push_back("gold");
    if (items > 0) differing.push_back(counted(items, "item", "items"));
    if (other) differing.push_back("other data");
    std::vector<std::string> parts;
    if (!differing.empty()) {
        // "differs" only for a single entry that is itself one thing: "1 character differs" or
        // "gold differs", but "2 items differ" and "1 character, gold differ".
        const bool one = differing.size() == 1 && characters <= 1 && items <= 1;
        parts.push_back(joined(differing, ", ") + (one ? " differs" : " differ"));
    }
    if (added > 0) parts.push_back(counted(added, "file", "files") + " added");
    if (unreadable > 0) parts.push_back(counted(unreadable, "file", "files") + " unreadable");
    if (not_restored > 0) parts.push_back(counted(not_restored, "file", "files") + " not restored");
    // Two characters and one added file give "2 characters differ; 1 file added".
    return parts.empty() ? "nothing differs" : joined(parts, "; ");
}

std::string changed_since_note(const std::vector<std::filesystem::path>& names) {
    // No names gives an empty note, not a sentence.
    if (names.empty()) return {};
    std::vector<std::string> shown;
    for (const std::filesystem::path& name : names) shown.push_back(path_text(name));
    return joined(shown, ", ") + " had changed since the question was asked.";
}

}  // namespace qm
