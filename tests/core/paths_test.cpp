#include "core/paths.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(Paths, TextAndPathConvertBothWaysWithoutTheCodePage) {
    for (const char* text : {"Save1.ini", "saves \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
                             "Caf\xC3\xA9/\xE2\x86\x92", "\xF0\x9F\x98\x80"}) {
        const fs::path path = path_from_text(text);
        EXPECT_EQ(path_text(path), text);
        EXPECT_EQ(path, fs::path(std::u8string(reinterpret_cast<const char8_t*>(text))));
    }
#ifndef _WIN32
    // Bytes that are not UTF-8 still name a file here; the text shows where they were.
    EXPECT_EQ(path_text("/tmp/\xFF.ini"), "/tmp/\xEF\xBF\xBD.ini");
#else
    EXPECT_EQ(path_text(fs::path(std::wstring{L'a', wchar_t(0xD800)})), "a\xEF\xBF\xBD");
#endif
}

TEST(Paths, SaveFolderIsTheTrimmedFolderTextAndTheSourceIsInIt) {
    struct Case {
        const char* folder_text;
        const char* save;
        fs::path folder;
    };
    const Case cases[] = {
        {"/saves", "Save1.ini", absolute_path("/saves")},
        {"  /saves \t", "Save1.ini", absolute_path("/saves")},
        {"\xC2\xA0/my saves\xE3\x80\x80", "battlesave.ini",
         absolute_path("/my saves")},  // NBSP, ideographic space
        {"", "Save2.ini", ""},
        {"relative", "Save3.ini", fs::current_path() / "relative"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save_folder(c.folder_text), c.folder) << c.folder_text;
        EXPECT_EQ(source_path(c.folder_text, c.save), c.folder / c.save) << c.folder_text;
    }
    // The name is not trimmed: it comes from the save list as the file system gave it.
    EXPECT_EQ(source_path("/s", " Save1.ini"), absolute_path("/s") / " Save1.ini");
}

// A path is absolute and normalised from the moment it enters; ".." after a link is kept, as
// the system follows the link first.
TEST(Paths, AbsolutePathKeepsTheMeaningOfEveryPart) {
    TempDir dir;
    fs::create_directories(dir / "real" / "inner");
    fs::create_directories(dir / "a");
    const fs::path here = fs::current_path();
    struct Case {
        fs::path given;
        fs::path expected;
    };
    std::vector<Case> cases = {
        {"", ""},
        {"saves", here / "saves"},
        {"./saves//x/", here / "saves" / "x"},
        {"saves/../other/./", here / "other"},
        {dir / "a" / ".." / "a" / "." / "b", dir / "a" / "b"},
        {dir / "missing" / ".." / "a", dir / "a"},
    };
#ifndef _WIN32
    cases.push_back({"/..", "/"});
    cases.push_back({"/../..//x", "/x"});
    // "link/.." is the folder that holds the link's target, not the one that holds the link.
    fs::create_directory_symlink(dir / "real" / "inner", dir / "a" / "link");
    cases.push_back(
        {dir / "a" / "link" / ".." / "Save1.ini", dir / "a" / "link" / ".." / "Save1.ini"});
    cases.push_back({dir / "a" / "link" / "x" / "..", dir / "a" / "link"});
#else
    cases.push_back({"C:\\saves\\..\\x\\", "C:\\x"});
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(absolute_path(c.given), c.expected) << c.given;
    }
}

}  // namespace
}  // namespace qm
