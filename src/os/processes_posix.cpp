// POSIX: the process table of /proc.
#include <utility>

#include "core/text.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/processes.h"

namespace qm::os {

std::optional<std::vector<std::string>> process_texts_in(const std::filesystem::path& proc_root) {
    Result<std::vector<std::filesystem::path>> entries = list_directory(proc_root);
    if (!entries) return std::nullopt;
    std::vector<std::string> texts;
    for (const std::filesystem::path& entry : *entries) {
        if (!is_ascii_digits(entry.native())) continue;
        // comm holds the name (at most 15 bytes); cmdline the whole command, which under
        // Wine or Proton names the Windows program with its full path.
        for (const char* file : {"comm", "cmdline"}) {
            Result<std::string> text = read_file(proc_root / entry / file);
            if (!text || text->empty()) continue;
            for (char& c : *text) {
                if (c == '\0' || c == '\n') c = ' ';
            }
            texts.push_back(std::move(*text));
        }
    }
    return texts;
}

std::optional<std::vector<std::string>> process_texts() {
    return process_texts_in("/proc");
}

}  // namespace qm::os
