// Windows: the text font is Segoe UI. Characters it lacks come from the fonts Windows has for
// other scripts, in the order of the list below, then from any other font in the system's or
// the user's fonts folder. Font files are mapped, not read: of a CJK collection of 20 MB only
// the pages of the glyphs drawn are ever loaded.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "desktop/font_system.h"
#include "os/environment.h"
#include "os/folders.h"

namespace qm {
namespace {

// Fonts of Windows 10 and 11 for the scripts Segoe UI lacks, in the order they are tried.
const wchar_t* const fallback_files[] = {
    L"seguisym.ttf",  // Segoe UI Symbol: symbols and arrows
    L"msyh.ttc",      // Microsoft YaHei: Chinese (simplified)
    L"simsun.ttc",    // SimSun: Chinese, on older or trimmed systems
    L"YuGothM.ttc",   // Yu Gothic: Japanese
    L"meiryo.ttc",    // Meiryo: Japanese
    L"malgun.ttf",    // Malgun Gothic: Korean
    L"msjh.ttc",      // Microsoft JhengHei: Chinese (traditional)
    L"Nirmala.ttf",   // Nirmala UI: the scripts of India
    L"LeelawUI.ttf",  // Leelawadee UI: Thai, Lao, Khmer
    L"ebrima.ttf",    // Ebrima: African scripts
    L"tahoma.ttf",    // Tahoma: Arabic, Hebrew, Thai
    L"arial.ttf",     // Arial: Arabic, Hebrew, more Latin
    L"msgothic.ttc",  // MS Gothic: Japanese, on older systems
    L"gulim.ttc",     // Gulim: Korean, on older systems
};

std::filesystem::path system_fonts_folder() {
    wchar_t windows_dir[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows_dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::filesystem::path(std::wstring(windows_dir, length)) / L"Fonts";
}

// Fonts installed for the user alone (Windows 10 1809 and later).
std::filesystem::path user_fonts_folder() {
    const std::optional<std::filesystem::path> local = os::environment_path("LOCALAPPDATA");
    return local ? *local / L"Microsoft" / L"Windows" / L"Fonts" : std::filesystem::path();
}

struct Mapping {
    HANDLE mapping = nullptr;
    const void* view = nullptr;
    std::size_t size = 0;
    ~Mapping() {
        if (view) UnmapViewOfFile(view);
        if (mapping) CloseHandle(mapping);
    }
};

std::unique_ptr<Mapping> map_file(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    auto mapped = std::make_unique<Mapping>();
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        mapped->size = static_cast<std::size_t>(size.QuadPart);
        mapped->mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapped->mapping) mapped->view = MapViewOfFile(mapped->mapping, FILE_MAP_READ, 0, 0, 0);
    }
    CloseHandle(file);  // the mapping keeps the file open
    return mapped->view ? std::move(mapped) : nullptr;
}

// The files whose faces the atlas uses stay mapped for the run; others are let go.
std::map<std::filesystem::path, std::unique_ptr<Mapping>>& kept_files() {
    static std::map<std::filesystem::path, std::unique_ptr<Mapping>> kept;
    return kept;
}

FontFace face_of(const std::filesystem::path& path, const Mapping& mapping) {
    return FontFace{static_cast<const unsigned char*>(mapping.view), mapping.size, 0,
                    path_text(path.filename())};
}

std::optional<FontFace> segoe_ui() {
    const std::filesystem::path folder = system_fonts_folder();
    if (folder.empty()) return std::nullopt;
    const std::filesystem::path path = folder / L"segoeui.ttf";
    std::unique_ptr<Mapping> mapping = map_file(path);
    if (!mapping) return std::nullopt;
    const FontFace face = face_of(path, *mapping);
    kept_files()[path] = std::move(mapping);
    return face;
}

bool is_font_file(const std::filesystem::path& path) {
    std::wstring extension = path.extension().wstring();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::towlower);
    return extension == L".ttf" || extension == L".ttc" || extension == L".otf";
}

// The list's files first, then every other font file of the two folders, by name.
std::vector<std::filesystem::path> candidate_files() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path system = system_fonts_folder();
    if (!system.empty()) {
        for (const wchar_t* name : fallback_files) files.push_back(system / name);
    }
    for (const std::filesystem::path& folder : {system, user_fonts_folder()}) {
        if (folder.empty()) continue;
        Result<std::vector<std::filesystem::path>> names = os::list_directory(folder);
        if (!names) continue;
        std::sort(names->begin(), names->end());
        for (const std::filesystem::path& name : *names) {
            const std::filesystem::path path = folder / name;
            if (is_font_file(path) && std::find(files.begin(), files.end(), path) == files.end()) {
                files.push_back(path);
            }
        }
    }
    return files;
}

std::vector<FaceChars> faces_for(const std::vector<ImWchar>& wanted) {
    std::vector<FaceChars> found;
    std::vector<ImWchar> left = wanted;
    for (const std::filesystem::path& path : candidate_files()) {
        if (left.empty()) break;
        auto& kept = kept_files();
        const auto existing = kept.find(path);
        std::unique_ptr<Mapping> mapped = existing == kept.end() ? map_file(path) : nullptr;
        const Mapping* mapping = existing == kept.end() ? mapped.get() : existing->second.get();
        if (!mapping) continue;
        const FontFace face = face_of(path, *mapping);
        std::vector<ImWchar> taken = chars_in_face(face, left);
        if (taken.empty()) continue;
        std::erase_if(left, [&taken](ImWchar c) {
            return std::find(taken.begin(), taken.end(), c) != taken.end();
        });
        if (mapped) kept[path] = std::move(mapped);
        found.push_back(FaceChars{face, std::move(taken)});
    }
    return found;
}

}  // namespace

FontSystem system_fonts() {
    return FontSystem{segoe_ui, faces_for};
}

}  // namespace qm
