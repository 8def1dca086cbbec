// What both sides check before they start a program: a plain link, an absolute folder.
#include "os/open_folder.h"

#include <system_error>

#include "os/common.h"

namespace qm::os {

bool is_plain_link(std::string_view link) {
    const std::size_t colon = link.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < link.size(); ++i) {
        const char c = link[i];
        const bool lower = c >= 'a' && c <= 'z';
        const bool letter_or_digit = lower || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Each character before "://" must be a lower-case letter. The three characters of "://"
        // pass both checks unseen.
        if (i < colon && !lower) return false;
        if (i >= colon + 3 && !letter_or_digit &&
            std::string_view("/._~-").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Falls back to the given path when std::filesystem::absolute reports an error, so callers always
// get some path.
std::filesystem::path absolute_or_given(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

}  // namespace qm::os
