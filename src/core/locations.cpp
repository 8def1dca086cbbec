/*
 * Finds where saves and the game live, and lists the saves found there. vdf_tokens splits a
 * libraryfolders.vdf into tokens and library_folder_paths picks the library paths from them.
 * steam_libraries_of merges the roots with those libraries, and find_game_folder_in and
 * proton_save_folder search that list in order. The platform entry points feed it fixed
 * candidates, the registry's Steam folder or roots under the home folder. The save helpers list,
 * rank and name save files; the folder comparisons use identity on disk first and text components
 * otherwise.
 */
#include "core/locations.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/paths.h"
#include "core/save_document.h"
#include "core/text.h"
#include "os/environment.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/identity.h"

namespace qm {
namespace {

// The file name as UTF-8, or nothing when it is not valid Unicode text: then the text would
// name another file.
std::optional<std::string> utf8_name(const std::filesystem::path& name) {
    std::string text = path_text(name);
    // Converting to UTF-8 and back exposes any part that path_text replaced with U+FFFD; opening
    // by that text would then reach a different file.
    if (path_from_text(text).native() != name.native()) return std::nullopt;
    return text;
}

// The quoted flag keeps a quoted "{" in a value from being taken for a block brace.
struct VdfToken {
    bool quoted = false;
    std::string text;  // '{' and '}' are unquoted tokens of their own
};

// Valve's key-value text: quoted strings with backslash escapes, braces, // comments.
std::vector<VdfToken> vdf_tokens(std::string_view text) {
    std::vector<VdfToken> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '{' || c == '}') {
            tokens.push_back({false, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            VdfToken token{true, {}};
            // Reads up to the next unescaped quote. A backslash takes the next character as it is,
            // except n and t, which become newline and tab. So two backslashes in the file give
            // one backslash in a Windows path.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    ++i;
                    const char e = text[i];
                    token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    token.text += text[i];
                }
            }
            // When the text ends inside a string, i passes the end and the outer loop stops.
            ++i;  // the closing quote
            tokens.push_back(std::move(token));
        } else {
            // An unquoted word ends at white space, a brace or a quote.
            VdfToken token{false, {}};
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
                   text[i] != '\n' && text[i] != '{' && text[i] != '}' && text[i] != '"') {
                token.text += text[i++];
            }
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

#ifndef _WIN32

// Steam folders holding saves and installs: the three usual roots, then the libraries
// that their libraryfolders.vdf lists; each folder once.
std::vector<std::filesystem::path> linux_steam_libraries() {
    const std::optional<std::filesystem::path> home = os::environment_path("HOME");
    // Without this check an empty HOME would give roots relative to the current folder.
    if (!home || home->empty()) return {};
    return steam_libraries(*home);
}

#endif

}  // namespace

std::vector<std::filesystem::path> library_folder_paths(std::string_view vdf_text) {
    const std::vector<VdfToken> tokens = vdf_tokens(vdf_text);
    std::vector<std::filesystem::path> paths;
    // Braces are counted so that the older number-then-path form is recognised only directly
    // inside the outermost block.
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const VdfToken& token = tokens[i];
        if (!token.quoted && token.text == "{") {
            ++depth;
            continue;
        }
        if (!token.quoted && token.text == "}") {
            --depth;
            continue;
        }
        // A key needs a quoted token after it. A key followed by a brace opens a nested block, so
        // the loop moves on to that brace.
        if (i + 1 >= tokens.size() || !tokens[i + 1].quoted) continue;
        const std::string& value = tokens[i + 1].text;
        // Current files: "path" inside each numbered library; older files: the number
        // directly followed by the path.
        const bool path_key = ascii_lower(token.text) == "path";
        // Example: in "libraryfolders" { "0" { "path" "/data/Steam" } }, "0" is followed by a
        // brace and is skipped, and "path" at depth 2 yields /data/Steam. In the older
        // "LibraryFolders" { "1" "/mnt/games" }, "1" sits at depth 1 with a quoted value and
        // yields /mnt/games.
        const bool old_style = depth == 1 && is_ascii_digits(token.text);
        // The file is UTF-8; on Windows a path made from narrow text would read the ANSI code page.
        if ((path_key || old_style) && !value.empty()) paths.emplace_back(path_from_text(value));
        // Skipping the value keeps a value that reads "path" or digits from being taken as a key.
        ++i;  // the value is not a key
    }
    return paths;
}

std::vector<std::filesystem::path> steam_libraries_of(
    const std::vector<std::filesystem::path>& roots) {
    std::vector<std::filesystem::path> libraries;
    std::vector<std::filesystem::path> seen;  // canonical forms
    const auto add = [&](const std::filesystem::path& folder) {
        // A folder whose canonical form cannot be found is left out.
        Result<std::filesystem::path> real = os::canonical(folder);
        if (!real) return;  // not there: nothing to find in it
        // Duplicates are found by canonical form, but the list keeps the spelling first given.
        if (std::find(seen.begin(), seen.end(), *real) != seen.end()) return;
        seen.push_back(*real);
        libraries.push_back(folder);
    };
    // Roots are added before any library, so a root also listed as a library keeps its place at
    // the front.
    for (const std::filesystem::path& root : roots) add(root);
    for (const std::filesystem::path& root : roots) {
        // Only the roots' own files are read; libraries found there are not searched for further
        // lists. A missing or unreadable file adds nothing.
        Result<std::string> vdf = os::read_file(root / "steamapps" / "libraryfolders.vdf");
        if (!vdf) continue;
        for (const std::filesystem::path& library : library_folder_paths(*vdf)) add(library);
    }
    return libraries;
}

std::optional<std::filesystem::path> find_game_folder_in(
    const std::vector<std::filesystem::path>& libraries) {
    for (const std::filesystem::path& library : libraries) {
        const std::filesystem::path folder = library / "steamapps" / "common" / "Dark Deity";
        // Only a folder holding Items.csv counts, so an install folder without it is passed over
        // for a later library.
        if (os::exists(folder / "Items.csv")) return folder;
    }
    return std::nullopt;
}

#ifndef _WIN32

std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& home) {
    // When one of these roots links to another, the canonical comparison keeps only the first
    // spelling.
    return steam_libraries_of({
        home / ".steam" / "steam",
        home / ".local" / "share" / "Steam",
        home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
    });
}

std::optional<std::filesystem::path> proton_save_folder(
    const std::vector<std::filesystem::path>& libraries) {
    for (const std::filesystem::path& library : libraries) {
        const std::filesystem::path compatdata = library / "steamapps" / "compatdata";
        Result<std::vector<std::filesystem::path>> entries = os::list_directory(compatdata);
        if (!entries) continue;
        std::vector<std::pair<std::uint64_t, std::filesystem::path>> apps;
        for (const std::filesystem::path& name : *entries) {
            const std::string& text = name.native();
            std::uint64_t id = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
            // Only names made wholly of ASCII digits that fit in 64 bits count; from_chars reports
            // a larger number as out of range, and that name is skipped.
            if (ec != std::errc() || end != text.data() + text.size() || !is_ascii_digits(text))
                continue;
            apps.emplace_back(id, name);
        }
        // Sorting by number rather than by name puts 999 before 1000.
        std::sort(apps.begin(), apps.end());
        for (const auto& app : apps) {
            const std::filesystem::path folder = compatdata / app.second / "pfx" / "drive_c" /
                                                 "users" / "steamuser" / "AppData" / "Local" /
                                                 "Dark_Deity";
            const Result<os::FileInfo> info = os::metadata(folder);
            // metadata follows links, so a link to a folder counts; a plain file with that name
            // does not.
            if (info && info->is_directory) return folder;
        }
    }
    return std::nullopt;
}

#endif

std::filesystem::path default_save_folder() {
    // A set LOCALAPPDATA wins on every platform, before any Steam search.
    if (std::optional<std::filesystem::path> local = os::environment_path("LOCALAPPDATA")) {
        return *local / "Dark_Deity";
    }
#ifndef _WIN32
    if (std::optional<std::filesystem::path> proton = proton_save_folder(linux_steam_libraries())) {
        return *proton;
    }
#endif
    // The current folder is the last fallback.
    return ".";
}

std::optional<std::filesystem::path> find_game_folder() {
#ifdef _WIN32
    // These fixed locations are tried in this order before the registry is asked.
    static const wchar_t* const candidates[] = {
        L"D:\\Program Files (x86)\\Steam\\steamapps\\common\\Dark Deity",
        L"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Dark Deity",
        L"C:\\Program Files\\Steam\\steamapps\\common\\Dark Deity",
    };
    for (const wchar_t* candidate : candidates) {
        const std::filesystem::path folder(candidate);
        if (os::exists(folder / "Items.csv")) return folder;
    }
    // Steam installed elsewhere, or the game in another library (another drive).
    const std::optional<std::filesystem::path> steam = os::registry_steam_folder();
    // When the registry names no Steam folder, no library is searched.
    if (!steam) return std::nullopt;
    return find_game_folder_in(steam_libraries_of({*steam}));
#else
    return find_game_folder_in(linux_steam_libraries());
#endif
}

Result<std::vector<std::string>> list_save_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    Result<std::vector<std::filesystem::path>> entries = os::list_directory(folder);
    // The failure passes on with its reason.
    if (!entries) return fail(entries.error());
    for (const std::filesystem::path& entry : *entries) {
        std::optional<std::string> name = utf8_name(entry);
        // Names without a valid UTF-8 form, and names that is_save_file_name rejects, are left
        // out.
        if (name && is_save_file_name(*name)) names.push_back(std::move(*name));
    }
    std::sort(names.begin(), names.end());  // char_traits<char> compares bytes unsigned
    return names;
}

std::optional<std::string> newest_save(const std::filesystem::path& folder,
                                       const std::vector<std::string>& names) {
    std::optional<std::string> newest;
    std::optional<std::int64_t> newest_time;
    for (const std::string& name : names) {
        const std::filesystem::path path = folder / path_from_text(name);
        std::optional<std::int64_t> time;
        if (Result<os::FileInfo> info = os::metadata(path)) time = info->last_write_ns;
        // No time ranks below every time; on a tie the later name wins.
        if (!newest || time >= newest_time) {
            newest = name;
            newest_time = time;
        }
    }
    return newest;
}

std::vector<std::string> free_save_names(const std::filesystem::path& folder, std::size_t count) {
    std::vector<std::string> names;
    // Gaps fill from the lowest number. With Save1.ini and Save3.ini present and count 2, the
    // result is Save2.ini and Save4.ini. Fewer than count come back once 99 is passed, and count 0
    // gives none.
    for (int n = 1; n <= 99 && names.size() < count; ++n) {
        std::string name = "Save" + std::to_string(n) + ".ini";
        if (!os::exists(folder / name)) names.push_back(std::move(name));
    }
    return names;
}

namespace {

// Components for folder equality: "\" and "/" separate, empty and "." components drop out,
// a leading separator (after a drive such as "C:") stands for the root.
std::vector<std::string_view> folder_components(std::string_view text) {
    // Example: "C:\Games\.\Saves\" and "C:/Games/Saves" both give C:, /, Games, Saves. "C:Games"
    // gives C:, Games, without the root marker.
    std::vector<std::string_view> parts;
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    std::size_t i = 0;
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
        parts.push_back(text.substr(0, 2));
        i = 2;
    }
    // The "/" marker keeps an absolute path from matching a relative one with the same names.
    if (i < text.size() && separator(text[i])) parts.push_back("/");
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        const std::string_view part = text.substr(start, i - start);
        if (!part.empty() && part != ".") parts.push_back(part);
    }
    return parts;
}

}  // namespace

bool same_folder(const std::string& a, const std::string& b) {
    // The views point into a and b, which outlive the comparison.
    return folder_components(a) == folder_components(b);
}

bool same_folder_on_disk(const std::filesystem::path& a, const std::filesystem::path& b) {
    const Result<os::FileIdentity> first = os::file_identity(a);
    const Result<os::FileIdentity> second = os::file_identity(b);
    if (first && second) return *first == *second;
    // This text fallback also covers a folder that does not exist yet.
    return same_folder(path_text(a), path_text(b));
}

}  // namespace qm
