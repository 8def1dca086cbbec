/*
 * Decides whether a name counts as a save from its last extension alone: exactly three characters
 * after the last dot, matching "ini" once ASCII capitals are folded.
 */
#include "core/save_names.h"

#include <string_view>

namespace qm {

bool counts_as_save(const std::filesystem::path& name) {
    using Native = std::filesystem::path::string_type;
    const Native& text = name.native();
    const std::size_t dot = text.rfind(static_cast<Native::value_type>('.'));
    // dot == 0 rejects ".ini", and size - dot != 4 rejects "a.in" and "a.inis".
    if (dot == Native::npos || dot == 0 || text.size() - dot != 4) return false;
    constexpr std::string_view ini = "ini";
    for (std::size_t i = 0; i < ini.size(); ++i) {
        auto c = text[dot + 1 + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<Native::value_type>(c - 'A' + 'a');
        if (c != static_cast<Native::value_type>(ini[i])) return false;
    }
    return true;
}

}  // namespace qm
