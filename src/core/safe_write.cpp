#include "core/safe_write.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "core/read_back.h"
#include "core/text.h"
#include "core/write_lock.h"
#include "os/files.h"
#include "os/held_folder.h"
#include "os/identity.h"
#include "os/locks.h"
#include "os/stop.h"

namespace qm {
namespace {

// The temporary file is read back this much at a time.
constexpr std::size_t read_back_chunk = std::size_t{1} << 20;

// Tells progress from `from` to `to` as bytes of `total` pass: once per read_back_chunk,
// so that a save of many short pieces does not pay a call per piece.
class ByteSteps {
  public:
    ByteSteps(const SafeWriteOptions& options, std::size_t total, float from, float to)
        : options_(options), total_(std::max<std::size_t>(total, 1)), from_(from), to_(to) {}
    void passed(std::size_t bytes) {
        done_ += bytes;
        if (done_ < next_ || !options_.progress) return;
        next_ = done_ + read_back_chunk;
        const double part = std::min(1.0, static_cast<double>(done_) / static_cast<double>(total_));
        options_.progress(from_ + static_cast<float>(part) * (to_ - from_));
    }

  private:
    const SafeWriteOptions& options_;
    std::size_t total_;
    float from_;
    float to_;
    std::size_t done_ = 0;
    std::size_t next_ = read_back_chunk;
};

// The read-back check (core/read_back.h), on the file as it is on disk, a chunk at a time.
Status check_read_back(const SaveDocument& doc, const os::HeldFolder& folder,
                       const std::filesystem::path& temp, ByteSteps& steps) {
    ReadBackCheck check(doc);
    if (Status read = os::read_chunks_in(folder, temp, false, read_back_chunk,
                                         [&](std::string_view chunk) {
                                             check.take(chunk);
                                             steps.passed(chunk.size());
                                         });
        !read) {
        return fail("Read-back check failed: Cannot read " + path_text(folder.path() / temp) +
                    ": " + read.error());
    }
    return check.finish();
}

// Whether the program could hold this many bytes, found without touching them. A rendering
// it could not is refused as out of memory though it is never built: a save that grows to
// gigabytes (a key repeated thousands of times, each line rebuilt with the new value) is a
// broken save, not one to stream onto the disk.
bool fits_in_memory(std::size_t size) {
    // Through a volatile pointer: the compiler may not drop an allocation nothing uses.
    void* volatile room = std::malloc(size == 0 ? 1 : size);
    const bool fits = room != nullptr;
    std::free(room);
    return fits;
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

// How much of a write is done as each step begins: the lock, temporary file (rendered into
// it, then flushed), read-back check, rename; in proportion to the time each takes on a
// 100 MB save. Writing and reading back move on as their bytes pass.
namespace done_at {
constexpr float lock = 0.0f;
constexpr float temp_file = 0.02f;
constexpr float flush = 0.25f;
constexpr float read_back = 0.55f;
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
    tell(options, done_at::lock);
    Result<os::FileLock> lock = lock_for_writing(written_in, where.name, shown);
    if (!lock) return fail(lock.error());
    tell(options, done_at::temp_file);
    if (os::stop_requested()) return fail(os::stopped_message);
    const std::size_t size = rendered_size(doc);
    if (!fits_in_memory(size)) return fail(out_of_memory);
    TempFile temp(written_in, temp_path_for(where.name));
    // Rendered straight into the file, piece by piece: the whole text is never built.
    ByteSteps writing(options, size, done_at::temp_file, done_at::flush);
    const auto pieces = [&](const auto& put) {
        render_to(doc, [&](std::string_view piece) {
            // A value of many megabytes is one piece: written a chunk at a time so that the
            // progress moves.
            do {
                const std::string_view part = piece.substr(0, read_back_chunk);
                put(part);
                writing.passed(part.size());
                piece.remove_prefix(part.size());
            } while (!piece.empty());
        });
    };
    if (Status made =
            os::write_pieces_in(written_in, temp.name(), pieces, options.flush, where.found.keep);
        !made) {
        return fail("Writing temp file failed: " + made.error());
    }

    tell(options, done_at::read_back);
    ByteSteps reading(options, size, done_at::read_back, done_at::rename);
    if (Status checked = check_read_back(doc, written_in, temp.name(), reading); !checked) {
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
