/*
 * Serializes writes to one file by taking an OS lock on a separate file in os::lock_folder(). That
 * file is named by hashing the target folder's identity, device and index, with the file name.
 * Keying by identity lets different spellings of one folder share a lock; when the identity cannot
 * be read, the folder's spelling stands in. take_lock polls every 25 ms until its patience runs
 * out, and keeps a hard error apart from a lock held elsewhere.
 */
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

constexpr auto poll_interval = 25ms;

// The name as the file system compares it: Windows ignores letter case.
std::string name_key(const std::filesystem::path& name) {
#ifdef _WIN32
    std::wstring folded = name.native();
    // On Windows names are folded to upper case, so "a.ini" and "A.INI" map to one lock file.
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towupper(c));
    return path_text(folded);
#else
    // Elsewhere the native name is used byte for byte, so case matters.
    return name.native();
#endif
}

}  // namespace

namespace {

Result<std::filesystem::path> lock_file_keyed(const std::string& folder_key,
                                              const std::filesystem::path& name) {
    Result<std::filesystem::path> folder = os::lock_folder();
    if (!folder) return folder;
    // Example: folder key "5:42" and name "A.INI" hash the text "5:42/A.INI", giving 16 hex digits
    // plus ".lock".
    return *folder / (hash_name(folder_key + "/" + name_key(name)) + ".lock");
}

}  // namespace

Result<std::filesystem::path> lock_file_for(const os::FileIdentity& folder,
                                            const std::filesystem::path& name) {
    return lock_file_keyed(std::to_string(folder.device) + ":" + std::to_string(folder.index),
                           name);
}

Result<std::filesystem::path> lock_file_for(const std::filesystem::path& target) {
    // A bare file name has no parent, so "." makes the current folder the one identified.
    const std::filesystem::path parent =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    // The folder's identity; when it cannot be asked for, the write fails soon anyway, and
    // its spelling is the best key left.
    if (Result<os::FileIdentity> id = os::file_identity(parent)) {
        return lock_file_for(*id, target.filename());
    }
    // With this fallback, two spellings of the same folder get different lock files.
    return lock_file_keyed(path_text(parent), target.filename());
}

namespace {

Result<os::FileLock> take_lock(const Result<std::filesystem::path>& lock_file,
                               const std::filesystem::path& shown,
                               std::chrono::milliseconds patience) {
    const std::string target = path_text(shown);
    // A failure to build the lock path is reported as a lock failure that names the shown path.
    if (!lock_file) return fail("Cannot lock " + target + ": " + lock_file.error());
    // steady_clock keeps the deadline unaffected by changes to the wall clock.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // The result is a hard error, an empty optional while another holder has the lock, or the
        // lock itself.
        Result<std::optional<os::FileLock>> lock = os::try_lock_file(*lock_file);
        if (!lock) return fail("Cannot lock " + target + ": " + lock.error());
        if (*lock) return std::move(**lock);
        // The deadline is checked only after a try, so zero patience still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail(target + " is being written by another Quillmere window");
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

}  // namespace

Result<os::FileLock> lock_for_writing(const std::filesystem::path& file,
                                      const std::filesystem::path& shown) {
    return take_lock(lock_file_for(file), shown, write_patience);
}

Result<os::FileLock> lock_for_writing(const os::HeldFolder& folder,
                                      const std::filesystem::path& name,
                                      const std::filesystem::path& shown,
                                      std::chrono::milliseconds patience) {
    return take_lock(lock_file_for(folder.identity(), name), shown, patience);
}

}  // namespace qm
