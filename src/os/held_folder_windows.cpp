// Windows: a held folder is a directory handle opened without delete sharing, so the folder
// cannot be moved or deleted while it is held. The steps go by the path the folder was found
// at when it was opened (its final path, links resolved), and the folder's identity is checked
// again before every rename (folder_unchanged, which the core calls).
#include "os/common_windows.h"  // first: windows.h

#include <cstdint>
#include <string>

#include "os/held_folder.h"

namespace qm::os {
namespace {

// Holds a folder as a Windows directory handle opened without delete sharing, so the folder cannot
// be moved or deleted while held, and runs every step by a full path under the folder's final path
// as found at open time. hold_at opens the handle, checks that it is a folder, records the volume
// serial number and 64-bit file index, and resolves the final path; in() joins names onto it.
// Reading, listing, writing, copying, renaming and flushing go to path-based helpers. Links show
// up as reparse points, which is_link_at and entry_status test before following. folder_unchanged
// reopens the shown path to confirm the recorded identity.
FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Opens the folder at `open`, shown and checked as `shown`.
Result<HeldFolder> hold_at(const std::filesystem::path& open, const std::filesystem::path& shown) {
    // A nonzero code from refused ends the step before anything is opened.
    if (const int code = refused(FileOp::hold, open)) return fail(error_reason(code));
    // Without FILE_SHARE_DELETE: the folder stays where it is while it is held.
    Handle folder(::CreateFileW(open.empty() ? L"." : open.c_str(),
                                FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid()) {
        // A folder that is not there is a path not found, as a file in it would say.
        const int code = last_error();
        return fail(error_reason(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code));
    }
    // With FILE_FLAG_BACKUP_SEMANTICS CreateFileW opens plain files as well as folders, so the
    // attributes decide: a file fails as ERROR_DIRECTORY.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.get(), &info)) return fail(error_reason(last_error()));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return fail(error_reason(ERROR_DIRECTORY));
    }
    // final_path gives the path with links resolved; when it yields nothing, the path used to
    // open, or "." for an empty one, is used instead.
    std::filesystem::path resolved = final_path(folder.get());
    if (resolved.empty()) resolved = open.empty() ? std::filesystem::path(L".") : open;
    // The HANDLE travels as an intptr_t; shown is what messages and folder_unchanged use, resolved
    // is what in() joins names to.
    return HeldFolder(reinterpret_cast<std::intptr_t>(folder.release()), shown, resolved,
                      identity_of(info));
}

std::filesystem::path in(const HeldFolder& folder, const std::filesystem::path& name) {
    // Names are joined to the final path recorded at open time, so each step goes by path rather
    // than through the handle.
    return folder.resolved() / name;
}

bool is_link_at(const std::filesystem::path& path) {
    // Any reparse point counts as a link; a failure to read the attributes counts as no link.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

void HeldFolder::close() noexcept {
    // -1 marks a closed folder; resetting it keeps a second close from closing a handle value that
    // may have been reused.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

Result<HeldFolder> hold_folder(const std::filesystem::path& path) {
    return hold_at(path, path);
}

Status folder_unchanged(const HeldFolder& folder) {
    bool same = false;
    // Opens the shown path afresh with no access rights and share_all, so sharing modes do not
    // refuse it, and demands a folder with the recorded identity; an injected fault, a bad path or
    // a failed open all count as changed.
    if (injected_fault(FileOp::metadata) == 0 && !bad_path(folder.path())) {
        Handle now(::CreateFileW(folder.path().empty() ? L"." : folder.path().c_str(), 0, share_all,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        same = now.valid() && ::GetFileInformationByHandle(now.get(), &info) &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
               identity_of(info) == folder.identity();
    }
    if (same) return success();
    return fail(folder_changed_message(folder.path()));
}

Result<std::optional<HeldFolder>> make_subfolder(const HeldFolder& parent,
                                                 const std::filesystem::path& name) {
    if (const int code = refused(FileOp::create_directory, name)) {
        return fail(error_reason(code));
    }
    // The folder is made by full path; ERROR_ALREADY_EXISTS returns an empty optional, so the
    // caller can tell a taken name from a failure.
    if (!::CreateDirectoryW(in(parent, name).c_str(), nullptr)) {
        if (last_error() == ERROR_ALREADY_EXISTS) return std::optional<HeldFolder>();
        return fail(error_reason(last_error()));
    }
    // Held by its full path under the parent's final path but shown as the parent's shown path
    // plus name.
    Result<HeldFolder> held = hold_at(in(parent, name), parent.path() / name);
    if (!held) {
        // A folder that cannot be held is no use: it goes again.
        (void)::RemoveDirectoryW(in(parent, name).c_str());
        return fail(held.error());
    }
    return std::optional<HeldFolder>(std::move(*held));
}

Result<HeldFolder> hold_subfolder(const HeldFolder& parent, const std::filesystem::path& name) {
    return hold_at(in(parent, name), parent.path() / name);
}

Status remove_subfolder(const HeldFolder& parent, const std::filesystem::path& name) {
    if (const int code = refused(FileOp::remove, name)) return failure(code);
    // RemoveDirectoryW removes only an empty folder.
    if (!::RemoveDirectoryW(in(parent, name).c_str())) return failure(last_error());
    return success();
}

Result<EntryStatus> entry_status(const HeldFolder& folder, const std::filesystem::path& name,
                                 bool follow_links) {
    if (const int code = refused(FileOp::metadata, name)) return fail(error_reason(code));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The attributes are read by path without opening anything; for a link they are the link's
    // own.
    if (!::GetFileAttributesExW(in(folder, name).c_str(), GetFileExInfoStandard, &data)) {
        const int code = last_error();
        // Nothing at the name gives a default EntryStatus, not a failure.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return EntryStatus{};
        return fail(error_reason(code));
    }
    EntryStatus status;
    DWORD attributes = data.dwFileAttributes;
    // The two halves make one 64-bit size: high 1 and low 5 give 4294967301 bytes.
    std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    FILETIME written = data.ftLastWriteTime;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Not following, the link is reported with its size and time left at their defaults.
        if (!follow_links) {
            status.type = EntryType::link;
            return status;
        }
        // Opening with no access right follows the link; if the open fails, a link that leads
        // nowhere is reported as nothing there.
        Handle file(::CreateFileW(in(folder, name).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info)) return EntryStatus{};
        attributes = info.dwFileAttributes;
        size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        written = info.ftLastWriteTime;
    }
    // There is no third kind here: anything that is not a folder is reported as a file.
    status.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::directory : EntryType::file;
    status.size = size;
    status.last_write_ns = unix_nanoseconds(written);
    return status;
}

Result<FileIdentity> entry_identity(const HeldFolder& folder, const std::filesystem::path& name) {
    // Not a step the fault hook fails: it only picks the key of a write lock.
    if (const int code = bad_path(name)) return fail(error_reason(code));
    // file_identity follows links, so a link and its target yield one identity.
    return file_identity(in(folder, name));
}

Status replaceable(const HeldFolder& folder, const std::filesystem::path& name) {
    // Not a step the fault hook fails: it only looks ahead, as POSIX has nothing to look at.
    if (const int code = bad_path(name)) return failure(code);
    // The access a rename over the file needs; another program's sharing mode may refuse it.
    const std::filesystem::path path = in(folder, name);
    HANDLE opened = INVALID_HANDLE_VALUE;
    // DELETE access is what a rename over the file needs; the lambda reports success by a valid
    // handle and leaves it in opened.
    const bool open = retry_while_held(
        [&] {
            opened = ::CreateFileW(path.c_str(), DELETE, share_all, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            return opened != INVALID_HANDLE_VALUE;
        },
        false);
    if (open) {
        ::CloseHandle(opened);
        return success();
    }
    const int code = last_error();
    // Nothing at the name means nothing can block a rename over it, so that is success too.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return success();
    return failure(code);
}

Result<std::uint64_t> free_space(const HeldFolder& folder) {
    if (const int code = injected_fault(FileOp::metadata)) return fail(error_reason(code));
    ULARGE_INTEGER available{};
    // The first output is the bytes free to the calling user, which quotas can make less than the
    // volume's free bytes; it is asked by the final path.
    if (!::GetDiskFreeSpaceExW(folder.resolved().c_str(), &available, nullptr, nullptr)) {
        return fail(error_reason(last_error()));
    }
    return static_cast<std::uint64_t>(available.QuadPart);
}

Result<std::vector<DirectoryEntry>> list_held(const HeldFolder& folder) {
    // The listing goes by the final path, not through the handle.
    return list_directory_entries(folder.resolved());
}

HeldTarget held_target(const HeldFolder& folder, const std::filesystem::path& name) {
    HeldTarget target;
    target.name = name;
    const std::filesystem::path here = in(folder, name);
    target.found = write_target(here);
    // A path from write_target that is neither empty nor here means the name led elsewhere through
    // a link.
    if (target.found.path != here && !target.found.path.empty()) {
        // A link: the file it leads to gets the bytes, in its own folder, held from now on.
        if (Result<HeldFolder> elsewhere = hold_folder(target.found.path.parent_path())) {
            // If the link's folder cannot be held, target.name stays the link's name and elsewhere
            // stays empty.
            target.name = target.found.path.filename();
            target.elsewhere = std::move(*elsewhere);
        }
    }
    // Either way found.path becomes a bare name, relative to whichever folder the caller will use:
    // this one or the link's.
    target.found.path = target.name;
    return target;
}

Result<std::string> read_file_in(const HeldFolder& folder, const std::filesystem::path& name,
                                 bool follow_links, std::size_t limit) {
    // Only when links are not followed is a reparse point refused before any read.
    if (!follow_links && is_link_at(in(folder, name))) return fail(link_reason);
    return read_file(in(folder, name), limit);
}

Status write_file_in(const HeldFolder& folder, const std::filesystem::path& name,
                     std::string_view bytes, bool flush_to_disk, const FileKeep& keep) {
    // Writes go by the full path under the folder's final path.
    return write_file(in(folder, name), bytes, flush_to_disk, keep);
}

Status write_pieces_in(const HeldFolder& folder, const std::filesystem::path& name,
                       const PieceSource& pieces, bool flush_to_disk, const FileKeep& keep) {
    return write_pieces(in(folder, name), pieces, flush_to_disk, keep);
}

Status read_chunks_in(const HeldFolder& folder, const std::filesystem::path& name,
                      bool follow_links, std::size_t chunk, const ChunkVisit& visit) {
    if (!follow_links && is_link_at(in(folder, name))) return fail(link_reason);
    return read_chunks(in(folder, name), chunk, visit);
}

Result<CopySource> copy_file_in(const HeldFolder& from, const std::filesystem::path& from_name,
                                bool follow_links, const HeldFolder& to,
                                const std::filesystem::path& to_name, CopyMode mode,
                                bool flush_to_disk, const FileKeep& keep,
                                const CopyProgress& progress) {
    const std::filesystem::path source = in(from, from_name);
    // A link that is not to be followed is reported as CopySource::link without copying.
    if (!follow_links && is_link_at(source)) return CopySource::link;
    Result<bool> copied = copy_file(source, in(to, to_name), mode, flush_to_disk, keep, progress);
    if (!copied) return fail(copied.error());
    if (*copied) return CopySource::copied;
    // A false result from copy_file is sorted out afterwards: nothing at the source is missing,
    // anything else there is not_regular.
    return ::GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES
               ? CopySource::missing
               : CopySource::not_regular;
}

Status rename_in(const HeldFolder& folder, const std::filesystem::path& from,
                 const std::filesystem::path& to) {
    // Both paths lie under the same final path, so the rename stays in the folder.
    return rename_replace(in(folder, from), in(folder, to));
}

Result<bool> rename_in_no_replace(const HeldFolder& folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    return rename_no_replace(in(folder, from), in(folder, to));
}

Status remove_in(const HeldFolder& folder, const std::filesystem::path& name) {
    return remove_file(in(folder, name));
}

Status flush_held(const HeldFolder& folder) {
    // The folder is flushed by its final path, not through the held handle.
    return flush_directory(folder.resolved());
}

}  // namespace qm::os
