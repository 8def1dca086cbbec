#include "core/safe_write.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "core/platform.h"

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
    (void)platform::remove_file(temp);  // a temporary file that stays is harmless
    return fail(std::move(message));
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp.replace_filename(target.filename().native() + std::filesystem::path(".tmp").native());
    return temp;
}

Status safe_write(const SaveDocument& doc, const std::filesystem::path& target,
                  bool allow_overwrite, SafeWriteOptions options) {
    const std::string exists_message = path_text(target) + " already exists";
    if (!allow_overwrite && platform::exists(target)) return fail(exists_message);
    if (!has_file_name(target)) return fail("bad file name");

    const std::filesystem::path temp = temp_path_for(target);
    // The rendered bytes are gone before the read-back: the two never share memory.
    if (Status written = platform::write_file(temp, render(doc), options.flush); !written) {
        return fail("Writing temp file failed: " + written.error());
    }

    if (Status checked = check_read_back(doc, temp); !checked) {
        return discard_temp(temp, checked.error());
    }

    if (allow_overwrite) {
        if (Status renamed = platform::rename_replace(temp, target); !renamed) {
            return discard_temp(temp, "Renaming temp file failed: " + renamed.error());
        }
    } else {
        // A file that appeared since the first check is never replaced.
        Result<bool> renamed = platform::rename_no_replace(temp, target);
        if (!renamed) return discard_temp(temp, "Renaming temp file failed: " + renamed.error());
        if (!*renamed) return discard_temp(temp, exists_message);
    }
    if (options.flush) {
        // The rename has happened; a folder that cannot be flushed does not undo it.
        const std::filesystem::path folder = target.parent_path();
        (void)platform::flush_directory(folder.empty() ? std::filesystem::path(".") : folder);
    }
    return success();
}

}  // namespace qm
