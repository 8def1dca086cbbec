/*
 * Converts between paths and UTF-8 text and builds the absolute, normalised paths the program
 * keeps. save_folder and source_path pass the user's text through path_from_text, then
 * absolute_path.
 */
#include "core/paths.h"

#include "core/text.h"

namespace qm {

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf16_lossy(path.native());
#else
    return utf8_lossy(path.native());
#endif
}

std::filesystem::path path_from_text(std::string_view utf8) {
    // The char8_t string makes the path read the bytes as UTF-8, not in the narrow code page.
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::filesystem::path result = absolute.root_path();
    for (const std::filesystem::path& part : absolute.relative_path()) {
        if (part.empty() || part == ".") continue;
        // symlink_status does not follow links, so ".." after a link is kept instead of removing
        // it. Example: /a/b/../c gives /a/c when b is a plain folder.
        if (part == ".." && result.has_relative_path() && result.filename() != "..") {
            const auto kind = std::filesystem::symlink_status(result, error).type();
            if (kind != std::filesystem::file_type::symlink) {
                result = result.parent_path();
                continue;
            }
        } else if (part == ".." && !result.has_relative_path()) {
            continue;  // above the root is the root
        }
        result /= part;
    }
    return result;
}

std::filesystem::path save_folder(std::string_view folder_text) {
    return absolute_path(path_from_text(trim_white_space(folder_text)));
}

std::filesystem::path source_path(std::string_view folder_text, std::string_view save_name) {
    return save_folder(folder_text) / path_from_text(save_name);
}

}  // namespace qm
