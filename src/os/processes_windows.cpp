// Windows: the process table of a Toolhelp snapshot.
#include "os/common_windows.h"  // first: windows.h
// After windows.h, which it depends on.
#include <tlhelp32.h>

#include "core/text.h"
#include "os/processes.h"

namespace qm::os {

std::optional<std::vector<std::string>> process_texts() {
    Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return std::nullopt;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!::Process32FirstW(snapshot.get(), &entry)) return std::nullopt;
    std::vector<std::string> texts;
    do {
        texts.push_back(utf16_lossy(entry.szExeFile));
    } while (::Process32NextW(snapshot.get(), &entry));
    return texts;
}
}  // namespace qm::os
