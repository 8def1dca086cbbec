// POSIX: a held folder is a directory descriptor; every step goes through it (openat,
// renameat, unlinkat, fsync), so a path that comes to name another folder changes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "os/at_posix.h"
#include "os/common_posix.h"
#include "os/held_folder.h"

namespace qm::os {
namespace {

// Holds a folder as an open directory descriptor and runs the steps on its entries relative to
// that descriptor through the *at system calls, so an entry is looked up in the folder opened even
// if its path later names another. hold_at opens the descriptor and records the folder's device
// and inode. The subfolder, status, read, write, copy, rename, remove and flush calls pass that
// descriptor to shared helpers. folder_unchanged compares what the path names now with the
// recorded identity. held_target resolves a link at a name and may hold the link's target folder,
// which the caller then writes through instead.
FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

int fd_of(const HeldFolder& folder) {
    // handle() is a wider integer, since the Windows build stores a HANDLE in the same field; here
    // it goes back to the int descriptor.
    return static_cast<int>(folder.handle());
}

// A path to `name` in the held folder that goes through its descriptor where the system
// offers one (Linux's /proc), so that a link is resolved from the folder held.
std::filesystem::path in_held(const HeldFolder& folder, const std::filesystem::path& name) {
#ifdef __linux__
    // /proc/self/fd/N names the open folder itself, so realpath starts from the folder held even
    // if its path was renamed or replaced; descriptor 7 and name "a.txt" give
    // /proc/self/fd/7/a.txt.
    return std::filesystem::path("/proc/self/fd") / std::to_string(fd_of(folder)) / name;
#else
    // Without /proc the resolved path is used, which hold_at here sets to the shown path, so
    // resolution follows whatever that path names now.
    return folder.resolved() / name;
#endif
}

// A folder descriptor opened at `name` of `dir` (links followed), with its identity.
Result<HeldFolder> hold_at(int dir, const std::filesystem::path& name,
                           const std::filesystem::path& shown) {
    // A nonzero code from refused ends the step before anything is opened.
    if (const int code = refused(FileOp::hold, name)) return fail(error_reason(code));
    // An empty name opens "." relative to dir: the current directory for AT_FDCWD, otherwise the
    // parent folder itself. O_DIRECTORY makes a non-folder fail instead of being held, and
    // O_CLOEXEC keeps the descriptor out of child processes.
    Fd fd(::openat(dir, name.empty() ? "." : name.c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return fail(error_reason(errno));
    struct stat st {};
    // The identity is read from the open descriptor, not the path, so it is that of the folder
    // actually held.
    if (::fstat(fd.get(), &st) != 0) return fail(error_reason(errno));
    // release hands the descriptor to HeldFolder, which closes it in close(); the shown path
    // serves as both the displayed and the resolved path.
    return HeldFolder(fd.release(), shown, shown, identity_of(st));
}

}  // namespace

void HeldFolder::close() noexcept {
    // -1 marks a closed folder; resetting it keeps a second close from closing a descriptor number
    // that may by then belong to another file.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

Result<HeldFolder> hold_folder(const std::filesystem::path& path) {
    // With AT_FDCWD a relative path resolves from the current directory.
    return hold_at(AT_FDCWD, path, path);
}

Status folder_unchanged(const HeldFolder& folder) {
    struct stat st {};
    // Looks the path up again with links followed and demands a folder with the device and inode
    // recorded when it was held; an injected fault, a bad path or a failed stat all count as
    // changed.
    const bool same = injected_fault(FileOp::metadata) == 0 && !bad_path(folder.path()) &&
                      ::stat(folder.path().empty() ? "." : folder.path().c_str(), &st) == 0 &&
                      S_ISDIR(st.st_mode) && identity_of(st) == folder.identity();
    if (same) return success();
    return fail(folder_changed_message(folder.path()));
}

Result<std::optional<HeldFolder>> make_subfolder(const HeldFolder& parent,
                                                 const std::filesystem::path& name) {
    if (const int code = refused(FileOp::create_directory, name)) {
        return fail(error_reason(code));
    }
    // mkdirat creates the folder inside the held descriptor; the 0777 mode is narrowed by the
    // process umask.
    if (::mkdirat(fd_of(parent), name.c_str(), 0777) != 0) {
        // An existing entry is not an error: an empty optional tells the caller the name was
        // taken, apart from a real failure.
        if (errno == EEXIST) return std::optional<HeldFolder>();
        return fail(error_reason(errno));
    }
    // The new folder is opened through the parent descriptor, so it is the one just made.
    Result<HeldFolder> held = hold_at(fd_of(parent), name, parent.path() / name);
    if (!held) {
        // A folder that cannot be held is no use: it goes again.
        (void)::unlinkat(fd_of(parent), name.c_str(), AT_REMOVEDIR);
        return fail(held.error());
    }
    return std::optional<HeldFolder>(std::move(*held));
}

Result<HeldFolder> hold_subfolder(const HeldFolder& parent, const std::filesystem::path& name) {
    return hold_at(fd_of(parent), name, parent.path() / name);
}

Status remove_subfolder(const HeldFolder& parent, const std::filesystem::path& name) {
    if (const int code = refused(FileOp::remove, name)) return failure(code);
    // AT_REMOVEDIR removes only an empty folder; a non-empty one fails with its errno.
    if (::unlinkat(fd_of(parent), name.c_str(), AT_REMOVEDIR) != 0) return failure(errno);
    return success();
}

Result<EntryStatus> entry_status(const HeldFolder& folder, const std::filesystem::path& name,
                                 bool follow_links) {
    if (const int code = refused(FileOp::metadata, name)) return fail(error_reason(code));
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW a link reports itself; with 0 it reports what it leads to.
    if (::fstatat(fd_of(folder), name.c_str(), &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        // Nothing at the name gives a default EntryStatus, not a failure; with links followed, a
        // link that leads nowhere ends here too.
        if (errno == ENOENT) return EntryStatus{};
        return fail(error_reason(errno));
    }
    EntryStatus status;
    // A link can only show up when links are not followed; devices, pipes and sockets become
    // other.
    status.type = S_ISREG(st.st_mode)   ? EntryType::file
                  : S_ISLNK(st.st_mode) ? EntryType::link
                  : S_ISDIR(st.st_mode) ? EntryType::directory
                                        : EntryType::other;
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.last_write_ns = to_nanoseconds(st.st_mtim);
    return status;
}

Result<FileIdentity> entry_identity(const HeldFolder& folder, const std::filesystem::path& name) {
    // Not a step the fault hook fails: it only picks the key of a write lock.
    if (const int code = bad_path(name)) return fail(error_reason(code));
    struct stat st {};
    // Links are followed, so a link and its target yield one identity.
    if (::fstatat(fd_of(folder), name.c_str(), &st, 0) != 0) return fail(error_reason(errno));
    return identity_of(st);
}

// POSIX rename replaces an entry whatever other programs hold open, so there is nothing to check.
Status replaceable(const HeldFolder&, const std::filesystem::path&) {
    return success();
}

Result<std::uint64_t> free_space(const HeldFolder& folder) {
    if (const int code = injected_fault(FileOp::metadata)) return fail(error_reason(code));
    struct statvfs st {};
    if (::fstatvfs(fd_of(folder), &st) != 0) return fail(error_reason(errno));
    // A file system of no blocks at all (many FUSE and network file systems) does not say.
    if (st.f_blocks == 0) return fail("the file system does not say how much is free");
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

Result<std::vector<DirectoryEntry>> list_held(const HeldFolder& folder) {
    if (const int code = refused(FileOp::list, folder.path())) return fail(error_reason(code));
    // The listing reads through the descriptor, not the path.
    return list_fd(fd_of(folder));
}

HeldTarget held_target(const HeldFolder& folder, const std::filesystem::path& name) {
    HeldTarget target;
    target.name = name;
    target.found.path = name;
    // A bad name, or one that cannot be examined, returns the target with only the names set.
    if (bad_path(name)) return target;
    struct stat st {};
    if (::fstatat(fd_of(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return target;
    // Anything but a link, a folder or a plain file alike, is looked up in this folder.
    if (!S_ISLNK(st.st_mode)) {
        target.found = target_at(fd_of(folder), name);
        return target;
    }
    // The link stays; the file it leads to gets the new bytes, in its own folder, resolved
    // now and held from here on. A link that leads nowhere is replaced like any other entry.
    char* resolved = ::realpath(in_held(folder, name).c_str(), nullptr);
    // Where the /proc path does not resolve, resolution is tried again from the folder's resolved
    // path.
    if (resolved == nullptr) resolved = ::realpath((folder.resolved() / name).c_str(), nullptr);
    if (resolved == nullptr) {
        // A dangling link counts as an existing entry under its own name, so a write replaces the
        // link itself.
        target.found.exists = true;
        return target;
    }
    const std::filesystem::path real(resolved);
    // realpath allocated the string with malloc; it is copied into real before being freed.
    std::free(resolved);
    // The real parent folder is held by path once; from here on the target is reached through this
    // new descriptor.
    Result<HeldFolder> elsewhere = hold_folder(real.parent_path());
    if (!elsewhere) {
        target.found.exists = true;
        return target;
    }
    target.name = real.filename();
    // The lookup uses the descriptor before it is moved into target.elsewhere, which then keeps it
    // open for the caller.
    target.found = target_at(fd_of(*elsewhere), target.name);
    target.elsewhere = std::move(*elsewhere);
    return target;
}

Result<std::string> read_file_in(const HeldFolder& folder, const std::filesystem::path& name,
                                 bool follow_links, std::size_t limit) {
    // The file steps hand the descriptor to shared *_at helpers, which open the name relative to
    // it.
    return read_file_at(fd_of(folder), name, follow_links, limit);
}

Status write_file_in(const HeldFolder& folder, const std::filesystem::path& name,
                     std::string_view bytes, bool flush_to_disk, const FileKeep& keep) {
    return write_file_at(fd_of(folder), name, bytes, flush_to_disk, keep);
}

Status write_pieces_in(const HeldFolder& folder, const std::filesystem::path& name,
                       const PieceSource& pieces, bool flush_to_disk, const FileKeep& keep) {
    return write_pieces_at(fd_of(folder), name, pieces, flush_to_disk, keep);
}

Status read_chunks_in(const HeldFolder& folder, const std::filesystem::path& name,
                      bool follow_links, std::size_t chunk, const ChunkVisit& visit) {
    return read_chunks_at(fd_of(folder), name, follow_links, chunk, visit);
}

Result<CopySource> copy_file_in(const HeldFolder& from, const std::filesystem::path& from_name,
                                bool follow_links, const HeldFolder& to,
                                const std::filesystem::path& to_name, CopyMode mode,
                                bool flush_to_disk, const FileKeep& keep,
                                const CopyProgress& progress) {
    return copy_file_at(fd_of(from), from_name, follow_links, fd_of(to), to_name, mode,
                        flush_to_disk, keep, progress);
}

Status rename_in(const HeldFolder& folder, const std::filesystem::path& from,
                 const std::filesystem::path& to) {
    // Both sides use the same descriptor, so the rename stays inside the held folder.
    return rename_at(fd_of(folder), from, fd_of(folder), to);
}

Result<bool> rename_in_no_replace(const HeldFolder& folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    return rename_no_replace_at(fd_of(folder), from, fd_of(folder), to);
}

Status remove_in(const HeldFolder& folder, const std::filesystem::path& name) {
    return remove_at(fd_of(folder), name);
}

Status flush_held(const HeldFolder& folder) {
    if (const int code = refused(FileOp::flush, folder.path())) return failure(code);
    // The folder descriptor itself is flushed, not a file in it, so entries created, renamed or
    // removed here are what it makes durable.
    return flush_fd(fd_of(folder));
}

}  // namespace qm::os
