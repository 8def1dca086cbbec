// Windows: the system's folder and file-open dialogs, answered by a helper thread the way a
// user would: type a name and press the default button, or cancel.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "desktop/picker.h"
#include "support/fixtures.h"

namespace qm::test {
namespace {

// A visible dialog box of this process, waited for up to ten seconds.
HWND wait_for_dialog() {
    struct Search {
        DWORD process;
        HWND found;
    } search{GetCurrentProcessId(), nullptr};
    for (int tries = 0; tries < 200 && !search.found; ++tries) {
        Sleep(50);
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t kind[16] = {};
                GetClassNameW(window, kind, 16);
                if (process != s->process || !IsWindowVisible(window) ||
                    std::wstring(kind) != L"#32770") {
                    return TRUE;
                }
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

// The first child control of a window class, or the one showing a text.
HWND find_child(HWND dialog, const wchar_t* kind, const wchar_t* text = nullptr) {
    struct Search {
        const wchar_t* kind;
        const wchar_t* text;
        HWND found;
    } search{kind, text, nullptr};
    EnumChildWindows(
        dialog,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t kind[64] = {};
            wchar_t text[128] = {};
            GetClassNameW(window, kind, 64);
            GetWindowTextW(window, text, 128);
            if (std::wstring(kind) != s->kind || (s->text && std::wstring(text) != s->text)) {
                return TRUE;
            }
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Answered {
    PickerAnswer answer;
    bool dialog_seen = false;
    bool filter_seen = false;
};

// Opens the picker; `typed` is entered as the name and confirmed, or nothing cancels.
Answered pick(PickerKind kind, const std::filesystem::path& start,
              const std::optional<std::wstring>& typed) {
    Answered result;
    std::thread user([&] {
        const HWND dialog = wait_for_dialog();
        if (!dialog) return;
        result.dialog_seen = true;
        result.filter_seen = find_child(dialog, L"ComboBox", L"Save ini") != nullptr;
        if (typed) {
            SetWindowTextW(find_child(dialog, L"Edit"), typed->c_str());
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        } else {
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    result.answer = native_pick(kind, start);
    user.join();
    return result;
}

// Greek and CJK letters: the start folder must reach the dialog as wide text.
const std::wstring folder_name = L"Saves \u03A9\u03BC\u03AD\u03B3\u03B1 \u5B58\u6863";

TEST(WindowsPicker, StartsInTheFolderAndReturnsTheChoice) {
    TempDir dir;
    const std::filesystem::path start = dir.path() / folder_name;
    std::filesystem::create_directories(start / L"Old saves");
    dir.write(std::filesystem::path(folder_name) / L"Save1.ini", "x");

    const Answered folder = pick(PickerKind::folder, start, L"Old saves");
    ASSERT_TRUE(folder.dialog_seen);
    EXPECT_FALSE(folder.answer.unavailable);
    EXPECT_EQ(folder.answer.path, start / L"Old saves");

    const Answered file = pick(PickerKind::save_file, start, L"Save1.ini");
    ASSERT_TRUE(file.dialog_seen);
    EXPECT_TRUE(file.filter_seen);
    EXPECT_FALSE(file.answer.unavailable);
    EXPECT_EQ(file.answer.path, start / L"Save1.ini");
}

TEST(WindowsPicker, CancelGivesNoPath) {
    TempDir dir;
    for (const PickerKind kind : {PickerKind::folder, PickerKind::save_file}) {
        const Answered cancelled = pick(kind, dir.path(), std::nullopt);
        ASSERT_TRUE(cancelled.dialog_seen);
        EXPECT_FALSE(cancelled.answer.path);
        EXPECT_FALSE(cancelled.answer.unavailable);
    }
}

}  // namespace
}  // namespace qm::test
#endif  // _WIN32
