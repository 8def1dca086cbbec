/*
 * Runs helper programs for the Windows tests. WindowsChild starts a program with its standard
 * input and output on pipes and reads its output with a deadline. On finish it closes the input,
 * waits, and terminates the program if need be. When running under Wine, the other functions turn
 * Windows paths into Unix paths and run a /bin/sh script, waiting for a mark file the script
 * leaves as it ends.
 */
#ifdef _WIN32
#include "support/windows_child.h"

#include <thread>

#include "core/paths.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// A command line argument as the C runtime reads it back: quoted, with quotes escaped.
std::wstring quoted(const std::wstring& arg) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // Backslashes right before a quote were already copied once; adding as many again plus
            // one makes 2n+1, which the runtime reads as n backslashes and a literal quote: a\"b
            // becomes "a\\\"b".
            if (c == L'"') text.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        text += c;
    }
    text.append(backslashes, L'\\');
    return text + L"\"";
}

}  // namespace

std::filesystem::path test_program(const std::wstring& name) {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    // A null module names this test program's own executable, so helper programs are looked for
    // beside it.
    return std::filesystem::path(std::wstring(own, length)).parent_path() / name;
}

WindowsChild::WindowsChild(const std::filesystem::path& program,
                           const std::vector<std::wstring>& args) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr;
    HANDLE child_output = nullptr;
    // Each pipe gives one end to the child and one to the parent. The parent's ends are made
    // non-inheritable, so once input_ is closed the child sees the end of its input.
    if (!::CreatePipe(&child_input, &input_, &inheritable, 0)) return;
    if (!::CreatePipe(&output_, &child_output, &inheritable, 0)) return;
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = quoted(program.native());
    for (const std::wstring& arg : args) command += L" " + quoted(arg);
    PROCESS_INFORMATION info{};
    // The child's ends are closed after CreateProcessW whether it started or not; only the child's
    // inherited copies remain, so reads fail once the child has exited.
    if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &info)) {
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
    }
    ::CloseHandle(child_input);
    ::CloseHandle(child_output);
}

WindowsChild::~WindowsChild() {
    finish();
    if (process_ != nullptr) ::CloseHandle(process_);
    if (output_ != nullptr) ::CloseHandle(output_);
}

char WindowsChild::read_byte(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        DWORD waiting = 0;
        // Polling with PeekNamedPipe keeps ReadFile from blocking past the deadline; a failed
        // peek, as after the child has exited and the pipe is empty, returns 0 at once.
        if (!::PeekNamedPipe(output_, nullptr, 0, nullptr, &waiting, nullptr)) return 0;
        if (waiting > 0) {
            char c = 0;
            DWORD got = 0;
            return ::ReadFile(output_, &c, 1, &got, nullptr) && got == 1 ? c : 0;
        }
        std::this_thread::sleep_for(5ms);
    }
    return 0;
}

void WindowsChild::finish() {
    // Input is closed first so a child that reads until its input ends can exit; it then has 60
    // seconds before it is terminated.
    if (input_ != nullptr) {
        ::CloseHandle(input_);
        input_ = nullptr;
    }
    if (process_ != nullptr && ::WaitForSingleObject(process_, 60'000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process_, 1);
    }
}

namespace {

using UnixFileName = char*(CDECL*)(const wchar_t*);

// The export is looked up by name; under_wine treats finding it as running under Wine, and
// unix_path uses it as the converter.
UnixFileName wine_unix_file_name() {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
}

}  // namespace

bool under_wine() {
    return wine_unix_file_name() != nullptr;
}

std::optional<std::string> unix_path(const std::filesystem::path& path) {
    const UnixFileName convert = wine_unix_file_name();
    if (convert == nullptr) return std::nullopt;
    char* name = convert(std::filesystem::absolute(path).c_str());
    if (name == nullptr) return std::nullopt;
    std::string text = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

std::filesystem::path through_z_drive(const std::filesystem::path& path) {
    const std::optional<std::string> unix = unix_path(path);
    if (!unix) return path;
    // The Unix path is put after Z: with its slashes turned into backslashes, so /tmp/x becomes
    // Z:\tmp\x; without a converter the path comes back unchanged.
    std::wstring text = L"Z:" + path_from_text(*unix).native();
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    return text;
}

std::string shell_quoted(const std::string& text) {
    std::string quoted_text = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Each single quote closes the quoting, adds an escaped quote and reopens it: it's
            // becomes 'it'\''s'.
            quoted_text += "'\\''";
        } else {
            quoted_text += c;
        }
    }
    return quoted_text + "'";
}

bool run_unix_script(const std::string& script) {
    // Wine gives no handle to wait on for a Unix program: the script leaves a mark as it ends.
    static int runs = 0;
    const std::filesystem::path mark =
        std::filesystem::temp_directory_path() /
        ("qm-unix-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++runs));
    const std::optional<std::string> unix_mark = unix_path(mark);
    if (!unix_mark) return false;
    // The mark is made by a line after the script, so it appears only once the shell has got past
    // the script's last line; it does not show whether the script's commands succeeded.
    std::wstring command =
        L"/bin/sh -c " +
        quoted(path_from_text(script + "\n: > " + shell_quoted(*unix_mark)).native());
    // Wine hands a Unix program the standard handles of its parent as its own descriptors;
    // given ours, it cut off the test's output. It gets NUL instead.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nul =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION info{};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &info) != 0;
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    if (!started) return false;
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    // 6000 tries of 10 ms give the script about 60 seconds; a mark that is found is removed before
    // returning.
    for (int tries = 0; tries < 6000; ++tries) {
        std::error_code error;
        if (std::filesystem::exists(mark, error)) {
            std::filesystem::remove(mark, error);
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace qm::test
#endif
