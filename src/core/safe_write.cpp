#include "core/safe_write.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "core/text.h"
#include "core/write_lock.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/identity.h"
#include "os/locks.h"

namespace qm {
namespace {

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every override must be the value of its key in the bytes read back (`found`, in the order
// of the overrides); values compare after upper-casing the file's text, since overrides are
// written as upper-case hexadecimal. Compared in place: values can be tens of megabytes.
bool overrides_match(const SaveDocument& written,
                     const std::vector<std::optional<std::string_view>>& found) {
    auto value = written.overrides.begin();
    for (const auto& read : found) {
        if (!read || read->size() != value->second.size()) return false;
        for (std::size_t i = 0; i < read->size(); ++i) {
            if (ascii_upper((*read)[i]) != value->second[i]) return false;
        }
        ++value;
    }
    return true;
}

// The read-back check: the temporary file must load as a save, hold every override, and
// be the rendered document byte for byte. It reads the file whole but builds no second
// document: no index, no copies of values.
Status check_read_back(const SaveDocument& doc, const std::filesystem::path& temp) {
    Result<std::string> bytes = read_save_bytes(temp);
    if (!bytes) return fail("Read-back check failed: " + bytes.error());
    std::vector<std::pair<std::string_view, std::string_view>> wanted;
    for (const auto& [where, value] : doc.overrides) wanted.emplace_back(where.first, where.second);
    const auto found = find_parsed_values(*bytes, wanted);
    if (!found) return fail("Read-back check failed: " + found.error());
    if (!overrides_match(doc, *found) || !renders_to(doc, *bytes))
        return fail("Read-back check did not match; nothing written.");
    return success();
}

// A name the temporary file can be built from: not empty, not ".", not "..".
bool has_file_name(const std::filesystem::path& target) {
    const std::filesystem::path name = target.filename();
    return !name.empty() && name != "." && name != "..";
}

Status discard_temp(const std::filesystem::path& temp, std::string message) {
    (void)os::remove_file(temp);  // a temporary file that stays is harmless
    return fail(std::move(message));
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
    // Names are at most 255 bytes (UTF-16 units on Windows) on the file systems saves live
    // on; a name too long for ".tmp" gets a short one of its own instead.
    constexpr std::size_t name_limit = 255;
    const auto name = target.filename().native();
    std::filesystem::path temp = target;
    if (name.size() + 4 <= name_limit) {
        temp.replace_filename(name + std::filesystem::path(".tmp").native());
    } else {
        temp.replace_filename("qm-" + hash_name(path_text(target.filename())) + ".tmp");
    }
    return temp;
}

namespace {

// How much of a write is done as each step begins: render, temporary file, read-back check,
// rename; in proportion to the time each takes on a 100 MB save.
namespace done_at {
constexpr float render = 0.0f;
constexpr float temp_file = 0.3f;
constexpr float read_back = 0.6f;
constexpr float rename = 0.97f;
}  // namespace done_at

void tell(const SafeWriteOptions& options, float done) {
    if (options.progress) options.progress(done);
}

Status write_steps(const SaveDocument& doc, const std::filesystem::path& target,
                   bool allow_overwrite, SafeWriteOptions options) {
    const std::string exists_message = path_text(target) + " already exists";
    if (!allow_overwrite && os::exists(target)) return fail(exists_message);
    if (!has_file_name(target)) return fail("bad file name");

    // A link stays a link: the file it leads to is replaced, beside itself. The replacement
    // keeps the old file's permissions, owner and group; a file this user may not write
    // (a player's guard against cloud sync, say) is not replaced at all.
    const os::WriteTarget where = os::write_target(target);
    if (where.read_only) return fail(path_text(target) + " is read-only");
    const std::filesystem::path temp = temp_path_for(where.path);
    tell(options, done_at::render);
    std::string bytes = render(doc);

    Result<os::FileLock> lock = lock_for_writing(where.path, target);
    if (!lock) return fail(lock.error());
    tell(options, done_at::temp_file);
    if (Status written = os::write_file(temp, bytes, options.flush, where.keep); !written) {
        return fail("Writing temp file failed: " + written.error());
    }
    std::string().swap(bytes);  // gone before the read-back: the two never share memory

    tell(options, done_at::read_back);
    if (Status checked = check_read_back(doc, temp); !checked) {
        return discard_temp(temp, checked.error());
    }

    tell(options, done_at::rename);
    if (allow_overwrite) {
        if (Status renamed = os::rename_replace(temp, where.path); !renamed) {
            return discard_temp(temp, "Renaming temp file failed: " + renamed.error());
        }
    } else {
        // A file that appeared since the first check is never replaced.
        Result<bool> renamed = os::rename_no_replace(temp, where.path);
        if (!renamed) return discard_temp(temp, "Renaming temp file failed: " + renamed.error());
        if (!*renamed) return discard_temp(temp, exists_message);
    }
    if (options.flush) {
        // The rename has happened; a folder that cannot be flushed does not undo it.
        const std::filesystem::path folder = where.path.parent_path();
        (void)os::flush_directory(folder.empty() ? std::filesystem::path(".") : folder);
    }
    return success();
}

}  // namespace

Status safe_write(const SaveDocument& doc, const std::filesystem::path& target,
                  bool allow_overwrite, SafeWriteOptions options) {
    return memory_guarded([&] { return write_steps(doc, target, allow_overwrite, options); });
}

}  // namespace qm
