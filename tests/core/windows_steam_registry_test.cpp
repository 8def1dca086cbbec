// Windows: after the three fixed folders, the item table is looked for in every library of
// the Steam folder that the registry names (HKCU\Software\Valve\Steam, SteamPath).
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/locations.h"
#include "os/environment.h"
#include "support/disk_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

constexpr const wchar_t* steam_key = L"Software\\Valve\\Steam";

std::optional<std::wstring> read_steam_path() {
    wchar_t value[4096];
    DWORD bytes = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, steam_key, L"SteamPath", RRF_RT_REG_SZ, nullptr, value,
                       &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

void write_steam_path(const std::optional<std::wstring>& value) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, steam_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    if (value) {
        ::RegSetValueExW(key, L"SteamPath", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(value->c_str()),
                         static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
    } else {
        ::RegDeleteValueW(key, L"SteamPath");
    }
    ::RegCloseKey(key);
}

// Sets (or removes) SteamPath for the test and puts the old value back.
class SteamPathValue {
  public:
    explicit SteamPathValue(const std::optional<std::wstring>& value) : old_(read_steam_path()) {
        write_steam_path(value);
    }
    SteamPathValue(const SteamPathValue&) = delete;
    SteamPathValue& operator=(const SteamPathValue&) = delete;
    ~SteamPathValue() { write_steam_path(old_); }

  private:
    std::optional<std::wstring> old_;
};

// A path as Steam writes it into libraryfolders.vdf: UTF-8, backslashes escaped.
std::string vdf_path(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    std::string text;
    for (const char8_t c : utf8) {
        if (c == u8'\\') text += '\\';
        text += static_cast<char>(c);
    }
    return text;
}

TEST(WindowsSteamRegistry, GameFoundInAnyLibraryOfTheRegistrysSteamFolder) {
    TempDir steam;
    TempDir drive;
    // Greek letters: the file is UTF-8, which the ANSI code page would garble.
    const fs::path library =
        drive / L"Steam \u0392\u03B9\u03B2\u03BB\u03B9\u03BF\u03B8\u03AE\u03BA\u03B7";
    const fs::path game = library / "steamapps" / "common" / "Dark Deity";
    {
        SteamPathValue none(std::nullopt);
        EXPECT_EQ(os::registry_steam_folder(), std::nullopt);
        write_bytes(game / "Items.csv", "Name,Description\n");
        EXPECT_EQ(find_game_folder(), std::nullopt);
    }

    // Steam writes its own folder with forward slashes.
    std::wstring steam_text = steam.path().wstring();
    for (wchar_t& c : steam_text) c = c == L'\\' ? L'/' : c;
    SteamPathValue path(steam_text);
    ASSERT_TRUE(os::registry_steam_folder());
    EXPECT_TRUE(fs::equivalent(*os::registry_steam_folder(), steam.path()));
    EXPECT_EQ(find_game_folder(), std::nullopt);  // no libraryfolders.vdf yet

    write_bytes(steam / "steamapps" / "libraryfolders.vdf",
                "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_path(steam.path()) +
                    "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_path(library) +
                    "\"\n\t}\n}\n");
    EXPECT_EQ(find_game_folder(), game);

    // The Steam folder's own library comes first.
    const fs::path in_steam = fs::path(steam_text) / "steamapps" / "common" / "Dark Deity";
    write_bytes(in_steam / "Items.csv", "Name,Description\n");
    ASSERT_TRUE(find_game_folder());
    EXPECT_TRUE(fs::equivalent(*find_game_folder(), in_steam));
}

}  // namespace
}  // namespace qm
#endif
