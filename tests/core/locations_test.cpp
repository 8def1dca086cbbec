/*
 * Tests how the save folder and the game folder are found and how saves in a folder are chosen.
 * default_save_folder takes LOCALAPPDATA first, then a Proton prefix found through steam_libraries
 * and proton_save_folder, then the current folder. Folders are compared both as text and on disk,
 * while list_save_files, newest_save and free_save_names pick files inside one folder. The Steam
 * tests, built only off Windows, run on a FakeSteam home whose libraryfolders.vdf feeds
 * library_folder_paths.
 */
#include "core/locations.h"
#include "core/paths.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/disk_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

TEST(DefaultSaveFolder, LocalAppDataWinsThenCurrentFolder) {
    {
        EnvVar local("LOCALAPPDATA", "/home/player/AppData/Local");
        // LOCALAPPDATA, when set, is used as is, with Dark_Deity appended.
        EXPECT_EQ(default_save_folder(), fs::path("/home/player/AppData/Local") / "Dark_Deity");
    }
    // With LOCALAPPDATA unset and a HOME holding no Steam, no Proton folder exists, so the current
    // folder is the fallback.
    TempDir home;  // no Steam in it
    EnvVar local("LOCALAPPDATA", std::nullopt);
    EnvVar fake_home("HOME", home.path().string());
    EXPECT_EQ(default_save_folder(), fs::path("."));
}

TEST(SameFolder, ComponentsCompareByteForByte) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Backslash and slash count alike, and repeated separators, trailing separators and dot
    // components are dropped. Letter case still matters and .. is not resolved. A relative path,
    // or C:Saves without its separator, differs from the rooted one.
    const Case cases[] = {
        {"C:\\Saves\\", "C:/Saves", true},
        {"c:\\saves", "C:\\Saves", false},
        {"C:\\Saves", "C:\\\\Saves\\.\\", true},
        {"/home/p/Dark_Deity", "/home/p//Dark_Deity/", true},
        {"/home/p/Dark_Deity", "home/p/Dark_Deity", false},
        {"C:\\Saves", "C:Saves", false},
        {"C:\\Saves\\..", "C:\\", false},
        {".", "./", true},
        {"C:\\Saves", "C:\\Saves2", false},
    };
    // Each pair is checked in both orders, so the comparison must be symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(same_folder(c.a, c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(same_folder(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

// One folder under another spelling is the same folder; the text decides only where a folder
// cannot be opened.
TEST(SameFolderOnDisk, AskTheFileSystemThenTheText) {
    TempDir root;
    const fs::path saves = root / "Steam" / "Dark_Deity";
    fs::create_directories(saves);
    fs::create_directories(root / "other");
    struct Case {
        const char* what;
        fs::path a;
        fs::path b;
        bool same;
    };
    // Folders that exist are compared by what the file system resolves, so . and .. components
    // and, on Windows, letter case do not matter. Two missing folders fall back to the text rule,
    // and a missing folder differs from a real one here.
    std::vector<Case> cases = {
        {"dot and parent components", saves, root / "other" / ".." / "Steam" / "." / "Dark_Deity",
         true},
        {"another folder", saves, root / "other", false},
        {"missing folders, same text", root / "gone", root / "gone" / "", true},
        {"a missing folder and a real one", root / "gone", saves, false},
#ifdef _WIN32
        {"other letter case", saves, fs::path(path_text(root.path()) + "\\steam\\DARK_DEITY"),
         true},
#endif
    };
#ifndef _WIN32
    // Steam's own path to its folder is a link: ~/.steam/steam -> ~/.local/share/Steam.
    fs::create_directory_symlink(root / "Steam", root / "steam-link");
    cases.push_back({"through a link", saves, root / "steam-link" / "Dark_Deity", true});
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(same_folder_on_disk(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(same_folder_on_disk(c.b, c.a), c.same) << c.what;
    }
}

TEST(ListSaveFiles, SaveNamesOnlySortedByBytes) {
    TempDir folder;
    // Of these, only the SaveN.ini names in any letter case and battlesave.ini are listed.
    // Save.ini without a number, the .bak, the .txt and, off Windows, a name that is not valid
    // UTF-8 are left out.
    for (const char* name : {"Save1.ini", "SAVE2.INI", "battlesave.ini", "Save.ini",
                             "save3.ini.bak", "readme.txt", "Save10.ini", "save7.ini"}) {
        write_bytes(folder / name, "x");
    }
    fs::create_directory(folder / "Save8.ini");  // entries are not tested for being files
#ifndef _WIN32
    write_bytes(folder / "Save9\xff.ini", "not valid Unicode text");
#endif

    const Result<std::vector<std::string>> listed = list_save_files(folder.path());
    ASSERT_TRUE(listed) << listed.error();
    // Byte order puts capitals first and compares digits as text, so Save10.ini comes before
    // Save8.ini.
    EXPECT_EQ(*listed, (std::vector<std::string>{"SAVE2.INI", "Save1.ini", "Save10.ini",
                                                 "Save8.ini", "battlesave.ini", "save7.ini"}));
    const Result<std::vector<std::string>> missing = list_save_files(folder / "missing");
    ASSERT_FALSE(missing);
    // A missing folder is an error whose text carries an os error part.
    EXPECT_NE(missing.error().find("(os error "), std::string::npos) << missing.error();
}

TEST(NewestSave, LatestWriteTimeWinsTiesGoToTheLaterName) {
    TempDir folder;
    const auto now = fs::file_time_type::clock::now();
    const auto stamp = [&](const char* name, int minutes_ago) {
        write_bytes(folder / name, "x");
        fs::last_write_time(folder / name, now - std::chrono::minutes(minutes_ago));
    };
    stamp("Save1.ini", 30);
    stamp("Save2.ini", 10);
    stamp("Save3.ini", 10);
    stamp("Save4.ini", 20);

    // Save2 and Save3 tie at ten minutes ago, and Save3 wins as the later name in the list. The
    // next line swaps the order and gets Save2, so ties go by list position, not by name.
    EXPECT_EQ(newest_save(folder.path(), {"Save1.ini", "Save2.ini", "Save3.ini", "Save4.ini"}),
              "Save3.ini");
    EXPECT_EQ(newest_save(folder.path(), {"Save3.ini", "Save2.ini"}), "Save2.ini");
    // A name with no file loses to one that exists. When none exist, the last listed name is
    // returned, and an empty list gives nothing.
    EXPECT_EQ(newest_save(folder.path(), {"Save1.ini", "Gone.ini"}), "Save1.ini");
    EXPECT_EQ(newest_save(folder.path(), {"Gone.ini", "Lost.ini"}), "Lost.ini");
    EXPECT_EQ(newest_save(folder.path(), {}), std::nullopt);
}

TEST(FreeSaveNames, FirstFreeNumbersInOrder) {
    TempDir folder;
    for (const char* name : {"Save1.ini", "Save2.ini", "Save4.ini"}) write_bytes(folder / name, "");
    // With Save1, Save2 and Save4 on disk, the free numbers counted upward from 1 are 3, then 5 to
    // 9, up to the count asked for.
    EXPECT_EQ(free_save_names(folder.path(), 6),
              (std::vector<std::string>{"Save3.ini", "Save5.ini", "Save6.ini", "Save7.ini",
                                        "Save8.ini", "Save9.ini"}));
    EXPECT_EQ(free_save_names(folder.path(), 1), std::vector<std::string>{"Save3.ini"});
    // A missing folder has every number free.
    EXPECT_EQ(free_save_names(folder / "missing", 3),
              (std::vector<std::string>{"Save1.ini", "Save2.ini", "Save3.ini"}));

    // Numbers stop at 99: with Save1 to Save99 taken, nothing is free.
    for (int n = 1; n <= 99; ++n) write_bytes(folder / ("Save" + std::to_string(n) + ".ini"), "");
    EXPECT_TRUE(free_save_names(folder.path(), 6).empty());
}

#ifndef _WIN32

TEST(LibraryFolderPaths, ReadsPathValuesOfBothFileForms) {
    const std::string current = R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/deck/.local/share/Steam"
		"label"		""
		"apps"
		{
			"1374840"		"123456"
		}
	}
	// a comment "path" "/not/this"
	"1"
	{
		"PATH"		"/run/media/deck/SD \"card\"\\games"
	}
}
)";
    // Both path and PATH keys are read and backslash escapes in the value are undone. The quoted
    // path after // on the comment line is ignored.
    EXPECT_EQ(library_folder_paths(current),
              (std::vector<fs::path>{"/home/deck/.local/share/Steam",
                                     "/run/media/deck/SD \"card\"\\games"}));
    const std::string older = R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1234567890"
	"ContentStatsID"		"-123"
	"1"		"/mnt/games/SteamLibrary"
}
)";
    // In the older form a numbered key's own string value is the path; the other keys with string
    // values are not taken.
    EXPECT_EQ(library_folder_paths(older), std::vector<fs::path>{"/mnt/games/SteamLibrary"});
    EXPECT_TRUE(library_folder_paths("").empty());
    EXPECT_TRUE(library_folder_paths("\"path\" {").empty());
    // An empty text, or a path key followed by a block, gives nothing, while an unterminated value
    // still yields one path.
    EXPECT_TRUE(library_folder_paths("\"path\" \"unterminated").size() == 1);
}

// A fake home with Steam: ~/.local/share/Steam is real, ~/.steam/steam links to it (as Steam
// sets it up), and its libraryfolders.vdf lists itself, an SD card and a missing folder.
struct FakeSteam {
    TempDir home;
    TempDir card;
    fs::path main_root;

    // The vdf lists main_root, which is the same folder as the ~/.steam/steam link, so a library
    // reached twice can be checked for being kept once.
    FakeSteam() {
        main_root = home / ".local" / "share" / "Steam";
        fs::create_directories(main_root / "steamapps");
        fs::create_directories(home / ".steam");
        fs::create_directory_symlink(main_root, home / ".steam" / "steam");
        fs::create_directories(card / "steamapps");
        write_bytes(main_root / "steamapps" / "libraryfolders.vdf",
                    "\"libraryfolders\"\n{\n"
                    "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                        main_root.string() +
                        "\"\n\t}\n"
                        "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                        card.path().string() +
                        "\"\n\t}\n"
                        "\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" +
                        (card / "gone").string() + "\"\n\t}\n}\n");
    }

    // The Proton prefix's Local AppData save folder for one app id under a library.
    fs::path prefix_saves(const fs::path& library, const std::string& app) const {
        return library / "steamapps" / "compatdata" / app / "pfx" / "drive_c" / "users" /
               "steamuser" / "AppData" / "Local" / "Dark_Deity";
    }
    fs::path game(const fs::path& library) const {
        return library / "steamapps" / "common" / "Dark Deity";
    }
};

TEST(SteamLibraries, RootsThenListedLibrariesEachOnce) {
    FakeSteam steam;
    // The link spelling comes first, and the listed main_root, being the same folder, is not added
    // again. The missing card/gone entry is dropped.
    EXPECT_EQ(steam_libraries(steam.home.path()),
              (std::vector<fs::path>{steam.home / ".steam" / "steam", steam.card.path()}));

    // A Flatpak Steam root adds one more library.
    fs::create_directories(steam.home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" /
                           "share" / "Steam");
    EXPECT_EQ(steam_libraries(steam.home.path()).size(), 3u);
    TempDir empty_home;
    EXPECT_TRUE(steam_libraries(empty_home.path()).empty());
}

TEST(ProtonSaveFolder, FirstLibraryThenLowestAppId) {
    FakeSteam steam;
    const std::vector<fs::path> libraries = steam_libraries(steam.home.path());
    // No library has a prefix holding the save folder yet.
    EXPECT_EQ(proton_save_folder(libraries), std::nullopt);

    fs::create_directories(steam.prefix_saves(steam.card.path(), "5"));
    EXPECT_EQ(proton_save_folder(libraries), steam.prefix_saves(steam.card.path(), "5"));

    // The first library wins over the card; within it 99 is lower than 1000.
    fs::create_directories(steam.prefix_saves(libraries[0], "1000"));
    fs::create_directories(steam.prefix_saves(libraries[0], "99"));
    fs::create_directories(libraries[0] / "steamapps" / "compatdata" / "12x" / "pfx");
    // App ids compare as numbers, so 99 beats 1000. The 12x prefix, which has no save folder, is
    // passed over.
    EXPECT_EQ(proton_save_folder(libraries), steam.prefix_saves(libraries[0], "99"));

    EnvVar local("LOCALAPPDATA", std::nullopt);
    EnvVar home("HOME", steam.home.path().string());
    // Without LOCALAPPDATA the Proton folder is the default; once LOCALAPPDATA is set, it wins.
    EXPECT_EQ(default_save_folder(), steam.prefix_saves(libraries[0], "99"));
    EnvVar set_local("LOCALAPPDATA", "/x/Local");
    EXPECT_EQ(default_save_folder(), fs::path("/x/Local/Dark_Deity"));
}

TEST(FindGameFolder, FirstLibraryWhoseGameFolderHoldsItemsCsv) {
    FakeSteam steam;
    EnvVar home("HOME", steam.home.path().string());
    EXPECT_EQ(find_game_folder(), std::nullopt);

    // Installed in the first library but without Items.csv: passed over.
    write_bytes(steam.game(steam.main_root) / "DarkDeity.exe", "");
    write_bytes(steam.game(steam.card.path()) / "Items.csv", "Name,Description\n");
    // A game folder counts only with Items.csv in it, so the card's install is chosen over the
    // main library's.
    EXPECT_EQ(find_game_folder(), steam.game(steam.card.path()));

    write_bytes(steam.game(steam.main_root) / "Items.csv", "Name,Description\n");
    // Once the first library qualifies it wins, spelled through the ~/.steam/steam link as
    // steam_libraries lists it.
    EXPECT_EQ(find_game_folder(), steam.game(steam.home / ".steam" / "steam"));
}

#endif

}  // namespace
}  // namespace qm
