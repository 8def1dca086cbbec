#include "core/write_lock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "core/paths.h"
#include "core/text.h"
#include "os/identity.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

constexpr auto poll_interval = 25ms;

std::string identity_text(const os::FileIdentity& id) {
    return std::to_string(id.device) + ":" + std::to_string(id.index);
}

Result<std::filesystem::path> lock_file_keyed(const std::string& key) {
    Result<std::filesystem::path> folder = os::lock_folder();
    if (!folder) return folder;
    return *folder / (hash_name(key) + ".lock");
}

// The key of a file that is there: its identity, shared by every name and spelling that
// leads to it (another letter case, a link, a hard link).
std::string file_key(const os::FileIdentity& file) {
    return "file " + identity_text(file);
}

// The key of a name with no file yet: its folder and the name as the file system compares
// names, so that É.ini and é.ini meet where the file system takes them for one.
std::string name_key(const std::string& folder, const std::filesystem::path& name) {
    return "name " + folder + "/" + os::name_key(name);
}

}  // namespace

Result<std::filesystem::path> lock_file_for(const os::FileIdentity& folder,
                                            const std::filesystem::path& name) {
    return lock_file_keyed(name_key(identity_text(folder), name));
}

Result<std::filesystem::path> lock_file_for(const std::filesystem::path& target) {
    if (Result<os::FileIdentity> file = os::file_identity(target)) {
        return lock_file_keyed(file_key(*file));
    }
    const std::filesystem::path parent =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    // The folder's identity; when it cannot be asked for, the write fails soon anyway, and
    // its spelling is the best key left.
    if (Result<os::FileIdentity> id = os::file_identity(parent)) {
        return lock_file_for(*id, target.filename());
    }
    return lock_file_keyed(name_key(path_text(parent), target.filename()));
}

namespace {

// Takes the lock that `lock_file` names when it is taken, waiting until `deadline` while
// another writer holds it. The lock file is asked for again each round: a file that comes into
// being (another writer's rename) or is replaced meanwhile changes its key, and the lock is
// only good while the key it was taken for still holds.
Result<os::FileLock> take_lock(const std::function<Result<std::filesystem::path>()>& lock_file,
                               const std::filesystem::path& shown,
                               std::chrono::steady_clock::time_point deadline) {
    const std::string target = path_text(shown);
    for (;;) {
        Result<std::filesystem::path> file = lock_file();
        // Without a lock folder the message names it: the save is not at fault.
        if (!file) return fail(file.error());
        Result<std::optional<os::FileLock>> lock = os::try_lock_file(*file);
        if (!lock) {
            return fail("Cannot lock " + target + ": the lock file " + path_text(*file) + ": " +
                        lock.error());
        }
        if (*lock) {
            const Result<std::filesystem::path> now = lock_file();
            if (now && *now == *file) return std::move(**lock);
            // The file changed while the lock was taken: the lock it has now is the one to
            // take.
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail(target + " is being written by another Quillmere window");
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

}  // namespace

Result<os::FileLock> lock_for_writing(const std::filesystem::path& file,
                                      const std::filesystem::path& shown) {
    return take_lock([&] { return lock_file_for(file); }, shown,
                     std::chrono::steady_clock::now() + write_patience);
}

Result<os::FileLock> lock_for_writing(const os::HeldFolder& folder,
                                      const std::filesystem::path& name,
                                      const std::filesystem::path& shown,
                                      std::chrono::milliseconds patience) {
    const auto lock_file = [&]() -> Result<std::filesystem::path> {
        if (Result<os::FileIdentity> file = os::entry_identity(folder, name)) {
            return lock_file_keyed(file_key(*file));
        }
        return lock_file_for(folder.identity(), name);
    };
    return take_lock(lock_file, shown, std::chrono::steady_clock::now() + patience);
}

}  // namespace qm
