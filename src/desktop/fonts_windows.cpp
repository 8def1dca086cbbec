// Windows: the UI font is the system's Segoe UI (segoeui.ttf in the Windows fonts folder).
#include <windows.h>

#include <imgui.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "desktop/fonts.h"
#include "os/files.h"

namespace qm {
namespace {

// Latin-1, Latin Extended-A, general punctuation (… – “”) and arrows (→).

std::filesystem::path segoe_ui_path() {
    wchar_t windows_dir[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows_dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::filesystem::path(std::wstring(windows_dir, length)) / L"Fonts" / L"segoeui.ttf";
}

}  // namespace

void load_fonts(float pixel_size) {
    ImGuiIO& io = ImGui::GetIO();
    const std::filesystem::path path = segoe_ui_path();
    if (!path.empty()) {
        auto bytes = os::read_file(path);
        if (bytes && !bytes->empty()) {
            // The atlas owns and frees the copy.
            void* data = ImGui::MemAlloc(bytes->size());
            std::memcpy(data, bytes->data(), bytes->size());
            ImFontConfig config;
            std::strncpy(config.Name, "segoe", sizeof config.Name - 1);
            // Glyphs on whole pixels: a third of the rasterising at start-up, and crisp text.
            config.OversampleH = 1;
            config.PixelSnapH = true;
            const int size = static_cast<int>(bytes->size());
            if (io.Fonts->AddFontFromMemoryTTF(data, size, pixel_size, &config, ui_glyph_ranges)) {
                config.FontDataOwnedByAtlas = false;  // the heading shares the body's bytes
                io.Fonts->AddFontFromMemoryTTF(data, size, pixel_size * heading_font_factor,
                                               &config, heading_glyph_ranges);
                return;
            }
        }
    }
    // A missing or unreadable font is not an error: ImGui's own font draws everything.
    ImFontConfig config;
    config.SizePixels = pixel_size;
    io.Fonts->AddFontDefault(&config);
}

}  // namespace qm
