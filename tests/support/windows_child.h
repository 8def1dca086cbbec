#pragma once
// Windows: the helper programs the tests start beside their own work (a program holding files
// as an indexer does), and, under Wine, Unix programs and Unix paths, for the real conditions
// a Linux folder seen through Wine or Proton brings: names that differ only in letter case,
// Unix links.
#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// A program of the tests, built beside the test program.
std::filesystem::path test_program(const std::wstring& name);

// A program started with its standard input and output on pipes. Dropping it closes its input
// and, if it still runs after a while, ends it.
class WindowsChild {
  public:
    WindowsChild(const std::filesystem::path& program, const std::vector<std::wstring>& args);
    ~WindowsChild();
    WindowsChild(const WindowsChild&) = delete;
    WindowsChild& operator=(const WindowsChild&) = delete;

    bool started() const { return process_ != nullptr; }
    // The next byte it writes; 0 when its output ended or nothing came within the timeout,
    // which only a hung program takes.
    char read_byte(std::chrono::seconds timeout = std::chrono::seconds(60));
    // Closes its input and waits for it to end.
    void finish();

  private:
    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
};

// True when the tests run under Wine (or Proton): Wine's kernel32 maps paths to Unix names.
bool under_wine();
// The Unix name of a Windows path, under Wine; nothing elsewhere.
std::optional<std::string> unix_path(const std::filesystem::path& path);
// The same folder through Wine's Z: drive, which maps the Unix root.
std::filesystem::path through_z_drive(const std::filesystem::path& path);
// Runs a shell script under Wine (Wine starts Unix programs too) and waits for it to end.
// False when it could not be started or did not end within a minute, which only a hang takes.
bool run_unix_script(const std::string& script);
// A text as one word of a shell script.
std::string shell_quoted(const std::string& text);

}  // namespace qm::test
#endif
