#include "core/safe_write.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "core/text.h"
#include "core/write_lock.h"
#include "os/files.h"
#include "os/held_folder.h"
#include "os/identity.h"
#include "os/locks.h"
#include "os/stop.h"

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
Status check_read_back(const SaveDocument& doc, const os::HeldFolder& folder,
                       const std::filesystem::path& temp) {
    Result<std::string> bytes = os::read_file_in(folder, temp, false);
    if (!bytes) {
        return fail("Read-back check failed: Cannot read " + path_text(folder.path() / temp) +
                    ": " + bytes.error());
    }
    std::vector<std::pair<std::string_view, std::string_view>> wanted;
    for (const auto& [where, value] : doc.overrides) wanted.emplace_back(where.first, where.second);
    const auto found = find_parsed_values(*bytes, wanted);
    if (!found) return fail("Read-back check failed: " + found.error());
    if (!overrides_match(doc, *found) || !renders_to(doc, *bytes))
        return fail("Read-back check did not match; nothing written.");
    return success();
}

// A name the temporary file can be built from: not empty, not ".", not "..".
bool has_file_name(const std::filesystem::path& name) {
    return !name.empty() && name != "." && name != "..";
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

std::string other_names_note(const std::filesystem::path& name, std::uint64_t other_names) {
    if (other_names == 0) return {};
    const std::string file = path_text(name.filename());
    if (other_names == 1) return file + " has 1 other name; it keeps the old content.";
    return file + " has " + std::to_string(other_names) +
           " other names; they keep the old content.";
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

// The temporary file goes on every way out but success.
class TempFile {
  public:
    TempFile(const os::HeldFolder& folder, std::filesystem::path name)
        : folder_(folder), name_(std::move(name)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!kept_) (void)os::remove_in(folder_, name_);
    }
    const std::filesystem::path& name() const { return name_; }
    void renamed() { kept_ = true; }

  private:
    const os::HeldFolder& folder_;
    std::filesystem::path name_;
    bool kept_ = false;
};

// The folder written and, where the save is a link, the folder of the file it leads to: both
// must still be where they were found, or nothing is renamed.
Status folders_unchanged(const os::HeldFolder& folder, const os::HeldTarget& where) {
    if (Status same = os::folder_unchanged(folder); !same) return same;
    if (where.elsewhere && !os::folder_unchanged(*where.elsewhere)) {
        return fail(os::folder_changed_message(folder.path()));
    }
    return success();
}

Result<WrittenFile> write_steps(const SaveDocument& doc, const os::HeldFolder& folder,
                                const std::filesystem::path& name, bool allow_overwrite,
                                const SafeWriteOptions& options) {
    const std::filesystem::path shown = folder.path() / name;
    const std::string exists_message = path_text(shown) + " already exists";
    if (!has_file_name(name)) return fail("bad file name");
    // A link stays a link: the file it leads to is replaced, beside itself. The replacement
    // keeps the old file's permissions, owner and group; a file no one may write (a player's
    // guard against cloud sync, say) is not replaced at all.
    os::HeldTarget where = os::held_target(folder, name);
    if (!allow_overwrite && where.found.exists) return fail(exists_message);
    if (where.found.read_only) return fail(path_text(shown) + " is read-only");
    const os::HeldFolder& written_in = where.folder(folder);
    tell(options, done_at::render);
    std::string bytes = render(doc);

    Result<os::FileLock> lock = lock_for_writing(written_in, where.name, shown);
    if (!lock) return fail(lock.error());
    tell(options, done_at::temp_file);
    if (os::stop_requested()) return fail(os::stopped_message);
    TempFile temp(written_in, temp_path_for(where.name));
    if (Status made =
            os::write_file_in(written_in, temp.name(), bytes, options.flush, where.found.keep);
        !made) {
        return fail("Writing temp file failed: " + made.error());
    }
    std::string().swap(bytes);  // gone before the read-back: the two never share memory

    tell(options, done_at::read_back);
    if (Status checked = check_read_back(doc, written_in, temp.name()); !checked) {
        return fail(checked.error());
    }

    tell(options, done_at::rename);
    if (os::stop_requested()) return fail(os::stopped_message);
    if (Status same = folders_unchanged(folder, where); !same) return fail(same.error());
    if (allow_overwrite) {
        if (Status renamed = os::rename_in(written_in, temp.name(), where.name); !renamed) {
            return fail("Renaming temp file failed: " + renamed.error());
        }
    } else {
        // A file that appeared since the first check is never replaced.
        Result<bool> renamed = os::rename_in_no_replace(written_in, temp.name(), where.name);
        if (!renamed) return fail("Renaming temp file failed: " + renamed.error());
        if (!*renamed) return fail(exists_message);
    }
    temp.renamed();
    // The rename has happened; a folder that cannot be flushed does not undo it.
    if (options.flush) (void)os::flush_held(written_in);
    return WrittenFile{where.found.exists && where.found.links > 1 ? where.found.links - 1 : 0};
}

}  // namespace

Result<WrittenFile> safe_write_in(const SaveDocument& doc, const os::HeldFolder& folder,
                                  const std::filesystem::path& name, bool allow_overwrite,
                                  const SafeWriteOptions& options) {
    return memory_guarded([&] { return write_steps(doc, folder, name, allow_overwrite, options); });
}

Status safe_write(const SaveDocument& doc, const std::filesystem::path& target,
                  bool allow_overwrite, SafeWriteOptions options) {
    if (!allow_overwrite && os::exists(target)) return fail(path_text(target) + " already exists");
    if (!has_file_name(target.filename())) return fail("bad file name");
    // A folder that cannot be opened fails as its temporary file would.
    Result<os::HeldFolder> folder = os::hold_folder(target.parent_path());
    if (!folder) return fail("Writing temp file failed: " + folder.error());
    Result<WrittenFile> written =
        safe_write_in(doc, *folder, target.filename(), allow_overwrite, options);
    if (!written) return fail(written.error());
    return success();
}

}  // namespace qm
