#include <spawn.h>
#include <sys/wait.h>

#include "platform/open_folder.h"

extern char** environ;

namespace qm {

void open_in_file_manager(const std::filesystem::path& folder) {
    // The shell puts xdg-open in the background and exits at once, so nothing is left to reap.
    const std::string script = "xdg-open \"$1\" >/dev/null 2>&1 &";
    const std::string path = folder.string();
    const char* argv[] = {"sh", "-c", script.c_str(), "sh", path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) ==
        0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

}  // namespace qm
