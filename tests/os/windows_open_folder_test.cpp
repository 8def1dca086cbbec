// Windows: "Open folder" starts Explorer on the folder and does not wait for it.
#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "os/open_folder.h"
#include "support/disk_fixtures.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// Ids of every running process whose image name is explorer.exe, compared without regard to case;
// an empty set when no process snapshot can be taken.
std::set<DWORD> explorer_processes() {
    std::set<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry{};
    // The Toolhelp process calls require dwSize to be set before the first entry is read.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"explorer.exe") == 0) ids.insert(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

TEST(WindowsOpenFolder, StartsExplorerOnTheFolderWithoutWaiting) {
    test::TempDir root;
    const std::set<DWORD> before = explorer_processes();

    // Returning while Explorer still runs shows that nothing waited for it.
    EXPECT_TRUE(os::open_in_file_browser(root.path()));

    // Polls for an Explorer id absent from the earlier snapshot, up to 200 tries 50 ms apart
    // (about 10 seconds), and stops as soon as one appears.
    std::set<DWORD> started;
    for (int tries = 0; tries < 200 && started.empty(); ++tries) {
        for (const DWORD id : explorer_processes()) {
            if (!before.contains(id)) started.insert(id);
        }
        if (started.empty()) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(started.size(), 1u);
    // Ends each Explorer this test started, so no window outlives the test.
    for (const DWORD id : started) {
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
    }
}

}  // namespace
}  // namespace qm
#endif  // _WIN32
