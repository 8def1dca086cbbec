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
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::filesystem::path save_folder(std::string_view folder_text) {
    return path_from_text(trim_white_space(folder_text));
}

std::filesystem::path source_path(std::string_view folder_text, std::string_view save_name) {
    return save_folder(folder_text) / path_from_text(save_name);
}

}  // namespace qm
