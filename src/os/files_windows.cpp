// Windows: one file's bytes in and out, through handles.
#include "os/common_windows.h"  // first: windows.h

#include <algorithm>
#include <cstdint>

#include "os/copy_steps.h"
#include "os/files.h"
#include "os/memory.h"

namespace qm::os {
namespace {

// Writes every byte; a write that accepts nothing fails.
int write_all(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) return last_error();
        if (written == 0) return ERROR_WRITE_FAULT;
        data += written;
        size -= written;
    }
    return 0;
}

Status finish_file(Handle& file, bool flush_to_disk) {
    if (flush_to_disk) {
        if (const int code = injected_fault(FileOp::flush)) return failure(code);
        if (!::FlushFileBuffers(file.get())) return failure(last_error());
    }
    if (const int code = injected_fault(FileOp::close)) return failure(code);
    if (const int code = file.close()) return failure(code);
    return success();
}

// The attributes a replacement keeps: read-only is not among them, since a read-only save is
// never replaced and a read-only copy or temporary file would block the next one.
constexpr DWORD keepable_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD creation_attributes(const FileKeep& keep) {
    const DWORD kept = keep.present ? (keep.attributes & keepable_attributes) : 0;
    return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// A new file for writing, replacing what is there. A stale file whose attributes differ
// (hidden, system) cannot be replaced as it is: its attributes are cleared first. A stale file
// that another program holds for a moment is waited for.
HANDLE create_for_writing(const std::filesystem::path& path, DWORD disposition,
                          const FileKeep& keep) {
    const DWORD attributes = creation_attributes(keep);
    HANDLE file = INVALID_HANDLE_VALUE;
    const auto create = [&] {
        file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, attributes,
                             nullptr);
        return file != INVALID_HANDLE_VALUE;
    };
    if (retry_while_held(create, false)) return file;
    if (disposition == CREATE_ALWAYS && ::GetLastError() == ERROR_ACCESS_DENIED &&
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        (void)retry_while_held(create, false);
    }
    return file;
}

// open_regular's answer for anything that is neither a regular file nor a folder.
constexpr int not_regular = -1;

// Opens a regular file for reading: 0, not_regular or a Windows error code. A folder gives
// ERROR_ACCESS_DENIED, as opening it without backup semantics does; a device or a pipe
// (GetFileType other than FILE_TYPE_DISK) is not read.
int open_regular(const std::filesystem::path& path, HANDLE& out) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return last_error();
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return not_regular;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return last_error();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
    out = file.release();
    return 0;
}

std::string open_reason(int code) {
    return code == not_regular ? std::string(not_regular_reason) : error_reason(code);
}
}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                              const ReadProgress& progress) {
    if (const int code = refused(FileOp::open, path)) return fail(error_reason(code));
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (const int code = open_regular(path, opened)) return fail(open_reason(code));
    Handle file(opened);
    if (const int code = injected_fault(FileOp::read)) return fail(error_reason(code));
    // Straight into one allocation of the file's size: growing a string of tens of megabytes
    // step by step copies it over and over, and a buffer in between copies every byte twice.
    // That allocation is an earlier load's buffer when one is kept (memory.h), its pages mapped
    // already; a fresh one is filled a step at a time, because the system maps fresh memory as
    // it is first touched, which for a large file can take longer than the reading itself: that
    // cost comes step by step with the progress instead of all before it.
    std::string bytes;
    std::size_t size = 0;
    LARGE_INTEGER found{};
    if (::GetFileSizeEx(file.get(), &found) && found.QuadPart > 0) {
        size = std::min(static_cast<std::size_t>(found.QuadPart), limit + 1);
        bytes = take_bytes(size);
    }
    std::size_t filled = 0;
    while (filled < size) {
        const auto asked = static_cast<DWORD>(std::min(size - filled, read_step));
        if (bytes.size() < filled + asked) bytes.resize(filled + asked);  // fresh memory only
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + filled, asked, &got, nullptr)) {
            return fail(error_reason(last_error()));
        }
        if (got == 0) break;
        filled += got;
        if (progress) progress(filled, size);
    }
    bytes.resize(filled);
    // Whatever follows: a file that grew meanwhile; no more than one byte past the limit.
    char buffer[1 << 16];
    while (bytes.size() <= limit) {
        const auto asked =
            static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit + 1 - bytes.size()));
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, asked, &got, nullptr)) {
            return fail(error_reason(last_error()));
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

Status read_chunks(const std::filesystem::path& path, std::size_t chunk, const ChunkVisit& visit) {
    if (const int code = refused(FileOp::open, path)) return failure(code);
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (const int code = open_regular(path, opened)) return fail(open_reason(code));
    Handle file(opened);
    if (const int code = injected_fault(FileOp::read)) return failure(code);
    std::string buffer(std::clamp<std::size_t>(chunk, 1, 1u << 30), '\0');
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                        nullptr)) {
            return failure(last_error());
        }
        if (got == 0) return success();
        visit(std::string_view(buffer.data(), got));
    }
}

Status write_pieces(const std::filesystem::path& path, const PieceSource& pieces,
                    bool flush_to_disk, const FileKeep& keep) {
    if (const int code = refused(FileOp::open, path)) return failure(code);
    Handle file(create_for_writing(path, CREATE_ALWAYS, keep));
    if (!file.valid()) return failure(last_error());
    if (const int code = injected_fault(FileOp::write)) return failure(code);
    int failed = 0;  // the first failure; the pieces after it are not written
    pieces([&](std::string_view piece) {
        if (failed == 0) failed = write_all(file.get(), piece.data(), piece.size());
    });
    if (failed != 0) return failure(failed);
    return finish_file(file, flush_to_disk);
}

Status write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk,
                  const FileKeep& keep) {
    return write_pieces(
        path, [bytes](const auto& put) { put(bytes); }, flush_to_disk, keep);
}

Result<bool> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       CopyMode mode, bool flush_to_disk, const FileKeep& keep,
                       const CopyProgress& progress) {
    if (const int code = refused(FileOp::copy, from, to)) return fail(error_reason(code));
    if (is_directory_at(from)) return false;
    HANDLE opened = INVALID_HANDLE_VALUE;
    const int opened_source = open_regular(from, opened);
    // A device, a pipe or a link that leads nowhere holds no save to copy.
    if (opened_source == not_regular || opened_source == ERROR_FILE_NOT_FOUND ||
        opened_source == ERROR_PATH_NOT_FOUND || opened_source == ERROR_CANT_RESOLVE_FILENAME) {
        return false;
    }
    if (opened_source != 0) return fail(error_reason(opened_source));
    Handle source(opened);
    FileKeep own = keep;
    if (!own.present) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(source.get(), &info)) {
            own = FileKeep{true, 0, -1, -1, info.dwFileAttributes};
        }
    }
    Handle target(
        create_for_writing(to, mode == CopyMode::new_file ? CREATE_NEW : CREATE_ALWAYS, own));
    if (!target.valid()) return fail(error_reason(last_error()));
    LARGE_INTEGER size{};
    CopySteps steps(progress, ::GetFileSizeEx(source.get(), &size) && size.QuadPart > 0
                                  ? static_cast<std::uint64_t>(size.QuadPart)
                                  : 0);
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source.get(), buffer, sizeof buffer, &got, nullptr)) {
            return fail(error_reason(last_error()));
        }
        if (got == 0) break;
        if (const int code = write_all(target.get(), buffer, got)) return fail(error_reason(code));
        steps.copied(got);
    }
    if (Status finished = finish_file(target, flush_to_disk); !finished) {
        return fail(finished.error());
    }
    steps.whole();
    return true;
}

namespace {

// Where the file opened by `file` (as `path`) really is, when that is not `path` itself: a
// link. Windows marks its links as reparse points; Wine and Proton show a Unix link as a plain
// file, but resolve it in the file's final path. The final path of the folder, with the
// name, is where a plain file is; the file's own final path differs only for a link (or a
// short 8.3 name, which leads to the same file). Empty when it is no link, or unknown.
std::filesystem::path link_destination(HANDLE file, const std::filesystem::path& path) {
    const std::filesystem::path reached = final_path(file);
    if (reached.empty()) return {};
    Handle folder(::CreateFileW(path.parent_path().empty() ? L"." : path.parent_path().c_str(), 0,
                                share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
    if (!folder.valid()) return {};
    const std::filesystem::path here = final_path(folder.get());
    if (here.empty()) return {};
    if (same_ignoring_case(reached.parent_path().native(), here.native()) &&
        same_ignoring_case(reached.filename().native(), path.filename().native())) {
        return {};
    }
    return usual_spelling(reached);
}

}  // namespace

WriteTarget write_target(const std::filesystem::path& path) {
    WriteTarget target;
    target.path = path;
    if (bad_path(path)) return target;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return target;
    target.exists = true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return target;
    const auto take_attributes = [&target](DWORD found) {
        target.keep = FileKeep{true, 0, -1, -1, found};
        // The read-only attribute holds for every user, administrators included.
        target.read_only = (found & FILE_ATTRIBUTE_READONLY) != 0;
    };
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) take_attributes(attributes);
    // A link stays; the file it leads to gets the new bytes. A link that leads nowhere cannot
    // be opened, and is replaced like any other entry.
    Handle file(::CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) target.exists = false;
        return target;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return target;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return target;
    if (std::filesystem::path destination = link_destination(file.get(), path);
        !destination.empty()) {
        target.path = std::move(destination);
    }
    take_attributes(info.dwFileAttributes);  // of the file a link leads to
    target.links = info.nNumberOfLinks;
    return target;
}

Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return failure(code);
    const bool renamed = retry_while_held(
        [&] {
            return ::MoveFileExW(from.c_str(), to.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        },
        true);
    if (!renamed) return failure(last_error());
    return success();
}

Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return fail(error_reason(code));
    const bool renamed = retry_while_held(
        [&] { return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0; }, true);
    if (renamed) return true;
    const int code = last_error();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    return fail(error_reason(code));
}

Status remove_file(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::remove, path)) return failure(code);
    if (!retry_while_held([&] { return ::DeleteFileW(path.c_str()) != 0; }, true)) {
        return failure(last_error());
    }
    return success();
}

}  // namespace qm::os
