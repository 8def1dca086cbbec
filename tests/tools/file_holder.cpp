// Another Windows program holding files open without delete sharing, as Windows Search,
// Defender and sync clients do: the held-file tests start it beside their writes.
//
//   file_holder hold <file>
//       opens the file, prints "H", and holds it until its standard input ends.
//   file_holder watch <folder> <milliseconds>
//       like an indexer: opens every file of the folder whose name ends in ".tmp" as soon as
//       its writer has closed it, prints "H" once it holds it, and holds it that long; once
//       per file. Runs until its standard input ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <utility>

namespace {

// Read and write sharing, never delete sharing: the file can be neither renamed nor deleted
// while it is held.
constexpr DWORD held_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

int die(const char* message) {
    std::fprintf(stderr, "file_holder: %s (error %lu)\n", message, ::GetLastError());
    return 2;
}

void say_held() {
    std::fputs("H", stdout);
    std::fflush(stdout);
}

void wait_for_input_end() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    char buffer[64];
    DWORD got = 0;
    while (::ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
}

HANDLE open_held(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_READ, held_sharing, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

int hold(const std::wstring& path) {
    const HANDLE file = open_held(path);
    if (file == INVALID_HANDLE_VALUE) return die("cannot open the file");
    say_held();
    wait_for_input_end();
    ::CloseHandle(file);
    return 0;
}

DWORD WINAPI end_with_input(void*) {
    wait_for_input_end();
    ::ExitProcess(0);
}

// A file by its volume and index: a new temporary file of the same name is another file.
std::pair<DWORD, ULONGLONG> identity(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(file, &info);
    return {info.dwVolumeSerialNumber,
            (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

int watch(const std::wstring& folder, DWORD milliseconds) {
    if (!::CreateThread(nullptr, 0, end_with_input, nullptr, 0, nullptr)) {
        return die("cannot watch the standard input");
    }
    std::set<std::pair<DWORD, ULONGLONG>> held_before;
    for (;;) {
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW((folder + L"\\*.tmp").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // Opening fails while the writer still has the file open without sharing.
                const HANDLE file = open_held(folder + L"\\" + found.cFileName);
                if (file == INVALID_HANDLE_VALUE) continue;
                if (held_before.insert(identity(file)).second) {
                    say_held();
                    ::Sleep(milliseconds);
                }
                ::CloseHandle(file);
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::Sleep(2);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"hold" && argc == 3) return hold(argv[2]);
    if (mode == L"watch" && argc == 4) {
        return watch(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
    }
    return die("usage: file_holder hold <file> | watch <folder> <milliseconds>");
}
