#include "core/write_lock.h"

#include <chrono>
#include <cwctype>
#include <thread>

#include "core/paths.h"
#include "core/text.h"
#include "os/identity.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// How long a writer waits for another one: a write takes milliseconds, so a lock held longer
// belongs to a window that is stuck or writing something huge.
constexpr auto patience = 3s;
constexpr auto poll_interval = 25ms;

// The name as the file system compares it: Windows ignores letter case.
std::string name_key(const std::filesystem::path& name) {
#ifdef _WIN32
    std::wstring folded = name.native();
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towupper(c));
    return path_text(folded);
#else
    return name.native();
#endif
}

}  // namespace

Result<std::filesystem::path> lock_file_for(const std::filesystem::path& target) {
    Result<std::filesystem::path> folder = os::lock_folder();
    if (!folder) return folder;
    const std::filesystem::path parent =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    // The folder's identity; when it cannot be asked for, the write fails soon anyway, and
    // its spelling is the best key left.
    std::string key;
    if (Result<os::FileIdentity> id = os::file_identity(parent)) {
        key = std::to_string(id->device) + ":" + std::to_string(id->index);
    } else {
        key = path_text(parent);
    }
    key += '/';
    key += name_key(target.filename());
    return *folder / (hash_name(key) + ".lock");
}

Result<os::FileLock> lock_for_writing(const std::filesystem::path& file,
                                            const std::filesystem::path& shown) {
    const std::string target = path_text(shown);
    Result<std::filesystem::path> lock_file = lock_file_for(file);
    if (!lock_file) return fail("Cannot lock " + target + ": " + lock_file.error());
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        Result<std::optional<os::FileLock>> lock = os::try_lock_file(*lock_file);
        if (!lock) return fail("Cannot lock " + target + ": " + lock.error());
        if (*lock) return std::move(**lock);
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail(target + " is being written by another Quillmere window");
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

}  // namespace qm
