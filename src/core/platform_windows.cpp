// Windows: wide-character calls throughout, paths as their wstring.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: tlhelp32.h depends on it.
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

#include "core/platform.h"
#include "core/platform_common.h"
#include "core/text.h"

namespace qm::platform {
namespace {

// The system would stop reading a path at a NUL character and act on a shorter one.
int bad_path(const std::filesystem::path& path) {
    return path.native().find(L'\0') == std::filesystem::path::string_type::npos
               ? 0
               : ERROR_INVALID_NAME;
}

// The hook first, then the paths.
int refused(FileOp op, const std::filesystem::path& path, const std::filesystem::path& other = {}) {
    if (const int code = injected_fault(op)) return code;
    if (const int code = bad_path(path)) return code;
    return bad_path(other);
}

int last_error() {
    return static_cast<int>(::GetLastError());
}

Status failure(int code) {
    return fail(error_reason(code));
}

// Closes a handle once, whatever happens on the way out.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Hands the handle over; this object no longer closes it.
    HANDLE release() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    // Closes now and reports the result.
    int close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) ? 0 : last_error();
    }

  private:
    HANDLE handle_;
};

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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
// (hidden, system) cannot be replaced as it is: its attributes are cleared first.
HANDLE create_for_writing(const std::filesystem::path& path, DWORD disposition,
                          const FileKeep& keep) {
    const DWORD attributes = creation_attributes(keep);
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE && disposition == CREATE_ALWAYS &&
        ::GetLastError() == ERROR_ACCESS_DENIED &&
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, attributes,
                             nullptr);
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

bool is_directory_at(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int make_directories(const std::filesystem::path& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
    const int code = last_error();
    if (code == ERROR_ALREADY_EXISTS) return is_directory_at(path) ? 0 : code;
    const std::filesystem::path parent = path.parent_path();
    if (code != ERROR_PATH_NOT_FOUND || parent.empty() || parent == path) return code;
    if (const int parent_code = make_directories(parent)) return parent_code;
    if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
    const int again = last_error();
    return again == ERROR_ALREADY_EXISTS && is_directory_at(path) ? 0 : again;
}

std::int64_t unix_nanoseconds(const FILETIME& time) {
    // FILETIME counts 100 ns steps since 1601-01-01.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    constexpr std::int64_t epoch_ticks = 116444736000000000;
    const std::int64_t since_1970 = ticks - epoch_ticks;
    if (since_1970 > INT64_MAX / 100) return INT64_MAX;
    if (since_1970 < INT64_MIN / 100) return INT64_MIN;
    return since_1970 * 100;
}

}  // namespace

std::string error_reason(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr
                           ? utf16_lossy(std::wstring_view(buffer, length))
                           : std::string("Unknown error");
    if (buffer != nullptr) ::LocalFree(buffer);
    return reason_text(std::move(text), code);
}

bool is_access_or_sharing_error(int code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_LOCK_VIOLATION || code == ERROR_USER_MAPPED_FILE;
}

Result<std::string> read_file(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::open, path)) return fail(error_reason(code));
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (const int code = open_regular(path, opened)) return fail(open_reason(code));
    Handle file(opened);
    if (const int code = injected_fault(FileOp::read)) return fail(error_reason(code));
    // Straight into one allocation of the file's size: growing a string of tens of megabytes
    // step by step copies it over and over, and a buffer in between copies every byte twice.
    std::string bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
    }
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto asked =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + filled, asked, &got, nullptr)) {
            return fail(error_reason(last_error()));
        }
        if (got == 0) break;
        filled += got;
    }
    bytes.resize(filled);
    // Whatever follows: a file that grew meanwhile.
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return fail(error_reason(last_error()));
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

Result<std::string> read_file_head(const std::filesystem::path& path, std::size_t limit) {
    if (const int code = refused(FileOp::open, path)) return fail(error_reason(code));
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (const int code = open_regular(path, opened)) return fail(open_reason(code));
    Handle file(opened);
    if (const int code = injected_fault(FileOp::read)) return fail(error_reason(code));
    std::string bytes(limit + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto asked =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + filled, asked, &got, nullptr)) {
            return fail(error_reason(last_error()));
        }
        if (got == 0) break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

Status write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk,
                  const FileKeep& keep) {
    if (const int code = refused(FileOp::open, path)) return failure(code);
    Handle file(create_for_writing(path, CREATE_ALWAYS, keep));
    if (!file.valid()) return failure(last_error());
    if (const int code = injected_fault(FileOp::write)) return failure(code);
    if (const int code = write_all(file.get(), bytes.data(), bytes.size())) return failure(code);
    return finish_file(file, flush_to_disk);
}

Result<bool> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       CopyMode mode, bool flush_to_disk, const FileKeep& keep) {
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
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source.get(), buffer, sizeof buffer, &got, nullptr)) {
            return fail(error_reason(last_error()));
        }
        if (got == 0) break;
        if (const int code = write_all(target.get(), buffer, got)) return fail(error_reason(code));
    }
    if (Status finished = finish_file(target, flush_to_disk); !finished) {
        return fail(finished.error());
    }
    return true;
}

WriteTarget write_target(const std::filesystem::path& path) {
    WriteTarget target;
    target.path = path;
    if (bad_path(path)) return target;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return target;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A link stays; the file it leads to gets the new bytes. A link that leads nowhere is
        // replaced like any other entry.
        Handle file(::CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.valid()) return target;
        std::wstring final_path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetFinalPathNameByHandleW(
                file.get(), final_path.data(), static_cast<DWORD>(final_path.size()),
                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (length == 0) return target;
            if (length < final_path.size()) {
                final_path.resize(length);
                break;
            }
            final_path.resize(length + 1);
        }
        // "\\?\C:\..." and "\\?\UNC\server\..." back to their usual spelling.
        if (final_path.starts_with(L"\\\\?\\UNC\\")) {
            final_path = L"\\\\" + final_path.substr(8);
        } else if (final_path.starts_with(L"\\\\?\\")) {
            final_path = final_path.substr(4);
        }
        target.path = final_path;
        attributes = ::GetFileAttributesW(final_path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return target;
    }
    target.exists = true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return target;
    target.keep = FileKeep{true, 0, -1, -1, attributes};
    target.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return target;
}

Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return failure(code);
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failure(last_error());
    }
    return success();
}

Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return fail(error_reason(code));
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const int code = last_error();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    return fail(error_reason(code));
}

Status create_directories(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::create_directory, path)) return failure(code);
    if (path.empty()) return success();
    if (const int code = make_directories(path)) return failure(code);
    return success();
}

Result<bool> create_directory(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::create_directory, path)) return fail(error_reason(code));
    if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
    const int code = last_error();
    if (code == ERROR_ALREADY_EXISTS) return false;
    return fail(error_reason(code));
}

Result<std::vector<DirectoryEntry>> list_directory_entries(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::list, path)) return fail(error_reason(code));
    const std::filesystem::path pattern =
        (path.empty() ? std::filesystem::path(L".") : path) / L"*";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    std::vector<DirectoryEntry> entries;
    if (search == INVALID_HANDLE_VALUE) {
        const int code = last_error();
        if (code == ERROR_FILE_NOT_FOUND) return entries;  // an empty drive root
        return fail(error_reason(code));
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        // A reparse point (a link, a junction) is told by where it leads: metadata() opens it.
        const DWORD attributes = found.dwFileAttributes;
        const EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::unknown
                               : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::directory
                                                                              : EntryKind::other;
        entries.push_back(DirectoryEntry{name, kind});
    } while (::FindNextFileW(search, &found));
    // The end, or a listing that broke off: the rest is unknown.
    const int code = last_error();
    ::FindClose(search);
    if (code != ERROR_NO_MORE_FILES) return fail(error_reason(code));
    return entries;
}

Result<FileInfo> metadata(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::metadata, path)) return fail(error_reason(code));
    // The attributes come without opening the file (the backup manager asks for every
    // backup on every frame). A link (reparse point) is followed by opening it instead.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return FileInfo{(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                        unix_nanoseconds(data.ftLastWriteTime)};
    }
    // Opening with no access right follows links and ignores other programs' sharing modes.
    Handle file(::CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return fail(error_reason(last_error()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return fail(error_reason(last_error()));
    return FileInfo{(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    unix_nanoseconds(info.ftLastWriteTime)};
}

bool entry_exists(const std::filesystem::path& path) {
    if (refused(FileOp::metadata, path)) return false;
    // The attributes of a link (reparse point) are its own: it is not followed.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Status remove_file(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::remove, path)) return failure(code);
    if (!::DeleteFileW(path.c_str())) return failure(last_error());
    return success();
}

Status flush_directory(const std::filesystem::path& path) {
    // Renames are made with MOVEFILE_WRITE_THROUGH; folders have nothing more to flush.
    if (const int code = refused(FileOp::flush, path)) return failure(code);
    return success();
}

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return fail(error_reason(last_error()));
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return fail(error_reason(last_error()));
    full.resize(length);
    if (!is_directory_at(full) && ::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return fail(error_reason(last_error()));
    }
    return std::filesystem::path(full);
}

Result<FileIdentity> file_identity(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    // No access right: follows links, ignores sharing modes, opens folders too.
    Handle file(::CreateFileW(path.empty() ? L"." : path.c_str(), 0, share_all, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return fail(error_reason(last_error()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return fail(error_reason(last_error()));
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

void FileLock::release() noexcept {
    // Closing releases the lock. The file stays: deleting it would race with a taker, and
    // the temporary folder is cleared by the system.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(error_reason(last_error()));
    OVERLAPPED whole{};
    if (::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &whole)) {
        return std::optional(FileLock(reinterpret_cast<std::intptr_t>(file.release()), path));
    }
    const int code = last_error();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::optional<FileLock>();
    return fail(error_reason(code));
}

Result<std::filesystem::path> lock_folder() {
    // The temporary folder is this user's own on Windows.
    wchar_t temp[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, temp);
    if (length == 0 || length > MAX_PATH + 1) return fail(error_reason(last_error()));
    const std::filesystem::path folder =
        std::filesystem::path(std::wstring(temp, length)) / L"Quillmere-locks";
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && last_error() != ERROR_ALREADY_EXISTS) {
        return fail(error_reason(last_error()));
    }
    return folder;
}

std::optional<std::filesystem::path> environment_path(const char* name) {
    std::wstring wide_name;
    for (const char* c = name; *c != '\0'; ++c) wide_name += static_cast<wchar_t>(*c);
    ::SetLastError(0);
    DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::filesystem::path();
    }
    for (;;) {
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
        if (length == 0) return std::nullopt;
        if (length < size) {
            value.resize(length);
            return std::filesystem::path(value);
        }
        size = length;  // it grew meanwhile
    }
}

std::optional<std::filesystem::path> registry_steam_folder() {
    DWORD bytes = 0;
    const auto read = [&bytes](wchar_t* into) {
        return ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath",
                              RRF_RT_REG_SZ, nullptr, into, &bytes);
    };
    for (int attempt = 0; attempt < 3; ++attempt) {  // the value may grow between the calls
        if (read(nullptr) != ERROR_SUCCESS || bytes < sizeof(wchar_t)) return std::nullopt;
        std::wstring value(bytes / sizeof(wchar_t), L'\0');
        const LSTATUS status = read(value.data());
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::nullopt;
        value.resize(::wcsnlen(value.c_str(), value.size()));
        if (value.empty()) return std::nullopt;
        return std::filesystem::path(value);
    }
    return std::nullopt;
}

std::optional<std::tm> local_time(std::time_t when) {
    std::tm result{};
    if (::localtime_s(&result, &when) == 0) return result;
    // The C runtime stops at 1970 and 3000. Beyond, within the years 1 to 9999, the time
    // takes the zone's standard offset (no daylight saving) on the Gregorian calendar.
    constexpr std::time_t first = -62135596800;  // 0001-01-01 00:00:00 UTC
    constexpr std::time_t last = 253402214400;   // 9999-12-31 00:00:00 UTC
    if (when < first || when > last) return std::nullopt;
    ::_tzset();
    const long west = _timezone;  // seconds west of UTC
    using namespace std::chrono;
    const sys_seconds local{seconds{when - west}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{local - day};
    result.tm_year = static_cast<int>(date.year()) - 1900;
    result.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    result.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    result.tm_hour = static_cast<int>(clock.hours().count());
    result.tm_min = static_cast<int>(clock.minutes().count());
    result.tm_sec = static_cast<int>(clock.seconds().count());
    result.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    result.tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
    result.tm_isdst = 0;
    return result;
}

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

namespace {

// Starts explorer.exe from the Windows folder itself (never from the search path) on one
// argument, without waiting for it: a folder opens in a window, a link goes to the program
// registered for its scheme.
bool start_explorer(const std::wstring& target) {
    wchar_t windows[MAX_PATH + 1] = {};
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return false;
    const std::wstring explorer = std::wstring(windows, length) + L"\\explorer.exe";
    std::wstring command = L"\"" + explorer + L"\" \"" + target + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(explorer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool open_in_file_browser(const std::filesystem::path& folder) {
    if (bad_path(folder)) return false;
    std::wstring target = absolute_or_given(folder).make_preferred().native();
    // A trailing backslash would escape the closing quote.
    while (target.size() > 3 && target.back() == L'\\') target.pop_back();
    if (!target.empty() && target.back() == L'\\') target += L'.';
    return start_explorer(target);
}

bool open_link(std::string_view link) {
    if (!is_plain_link(link)) return false;
    return start_explorer(std::wstring(link.begin(), link.end()));  // plain links are ASCII
}

}  // namespace qm::platform
