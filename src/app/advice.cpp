#include "app/advice.h"

#include <charconv>

#include "app/load.h"
#include "core/paths.h"
#include "os/errors.h"
#include "os/identity.h"

namespace qm {
namespace {

std::string with_line(std::string message, std::string_view line) {
    message += '\n';
    message += line;
    return message;
}

}  // namespace

std::optional<int> os_error_code(std::string_view message) {
    constexpr std::string_view marker = "(os error ";
    const std::size_t at = message.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const char* first = message.data() + at + marker.size();
    const char* last = message.data() + message.size();
    int code = 0;
    const auto [end, error] = std::from_chars(first, last, code);
    if (error != std::errc() || end == last || *end != ')') return std::nullopt;
    return code;
}

std::string with_held_file_advice(std::string message) {
    const std::optional<int> code = os_error_code(message);
    if (!code || !os::is_access_or_sharing_error(*code)) return message;
    return with_line(std::move(message), held_file_advice);
}

std::string with_missing_folder_advice(const std::filesystem::path& folder, std::string message) {
    const Result<os::FileInfo> info = os::metadata(folder);
    if (info && info->is_directory) return message;
    return with_line(std::move(message), missing_folder_advice);
}

std::string with_missing_folder_advice(const AppState& state, std::string message) {
    return with_missing_folder_advice(save_folder(state.folder_text), std::move(message));
}

}  // namespace qm
