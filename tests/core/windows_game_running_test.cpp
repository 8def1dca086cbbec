// Windows: the game counts as running while a process of its name is in the process list.
// A copy of the sleeper program, named like the game, plays its part.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/game_running.h"
#include "os/processes.h"
#include "support/disk_fixtures.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// GetModuleFileNameW with a null module gives this test program's own path, and sleeper.exe is
// looked for beside it. The returned length bounds the string.
fs::path sleeper_program() {
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    return fs::path(std::wstring(own, length)).parent_path() / L"sleeper.exe";
}

// A running copy of the sleeper; it ends when the pipe to its standard input is closed.
class FakeProcess {
  public:
    explicit FakeProcess(const fs::path& program) {
        // The read end is made inheritable so that the child can take it as its standard input.
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE read_end = nullptr;
        if (!CreatePipe(&read_end, &write_end_, &inheritable, 0)) return;
        // Only the child's stdin may hold the pipe open. If the child also inherited the write
        // end, closing ours would never end its input.
        SetHandleInformation(write_end_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = read_end;
        std::wstring command = L"\"" + program.native() + L"\"";
        if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process_)) {
            // Only the process handle is needed, for waiting and terminating, so the thread handle
            // goes at once.
            CloseHandle(process_.hThread);
        }
        // The parent drops its read end after CreateProcessW, whether or not the child started. If
        // the pipe or the process failed, hProcess stays null and started() reports false.
        CloseHandle(read_end);
    }
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;
    ~FakeProcess() {
        if (!process_.hProcess) return;
        // A child still running after the wait is killed, so no process named like the game
        // outlives the test.
        if (!end()) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
    }
    bool started() const { return process_.hProcess != nullptr; }
    // Closes its input and waits until it has exited.
    bool end() {
        if (write_end_) {
            CloseHandle(write_end_);
            write_end_ = nullptr;
        }
        // The wait is 10 seconds, and it returns true only if the process has exited.
        return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
    }

  private:
    HANDLE write_end_ = nullptr;
    PROCESS_INFORMATION process_{};
};

template <class Condition>
bool within_10_seconds(Condition condition) {
    // 200 tries 50 ms apart make about 10 seconds, and a last check follows the final sleep.
    for (int tries = 0; tries < 200; ++tries) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

bool process_listed(const std::string& name) {
    const auto texts = os::process_texts();
    // A failed process listing counts as not listed.
    return texts && std::find(texts->begin(), texts->end(), name) != texts->end();
}

TEST(WindowsGameRunning, FollowsAProcessNamedLikeTheGame) {
    struct Case {
        const char* name;
        bool counts;
    };
    // The expectations make the match ignore letter case and accept any name that contains
    // darkdeity.exe, while a digit or a space inside the name breaks the match.
    const Case cases[] = {
        {"DarkDeity.exe", true},    {"DARKDEITY.EXE", true},
        {"notdarkdeity.exe", true},  // the name holds darkdeity.exe
        {"DarkDeity2.exe", false},  {"Dark Deity.exe", false},
    };
    test::TempDir folder;
    // A matching process already running would make every case pass or fail for the wrong reason.
    ASSERT_FALSE(game_is_running()) << "a process named like the game runs already";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = folder / c.name;
        ASSERT_TRUE(CopyFileW(sleeper_program().c_str(), copy.c_str(), FALSE));
        FakeProcess process(copy);
        ASSERT_TRUE(process.started());
        if (c.counts) {
            EXPECT_TRUE(within_10_seconds([] { return game_is_running(); }));
        } else {
            // Waiting until the copy shows up in the list means a false result comes from the
            // name, not from a process that has not appeared yet.
            ASSERT_TRUE(within_10_seconds([&] { return process_listed(c.name); }));
            EXPECT_FALSE(game_is_running());
        }
        ASSERT_TRUE(process.end());
        // The game must stop counting before the next case, or that case would see this copy.
        EXPECT_TRUE(within_10_seconds([] { return !game_is_running(); }));
    }
}

}  // namespace
}  // namespace qm
#endif  // _WIN32
