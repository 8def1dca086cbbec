#include "core/save_names.h"

#include <array>
#include <string>
#include <string_view>

#include "core/paths.h"
#include "core/text.h"

namespace qm {

bool counts_as_save(const std::filesystem::path& name) {
    using Native = std::filesystem::path::string_type;
    const Native& text = name.native();
    const std::size_t dot = text.rfind(static_cast<Native::value_type>('.'));
    if (dot == Native::npos || dot == 0 || text.size() - dot != 4) return false;
    constexpr std::string_view ini = "ini";
    for (std::size_t i = 0; i < ini.size(); ++i) {
        auto c = text[dot + 1 + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<Native::value_type>(c - 'A' + 'a');
        if (c != static_cast<Native::value_type>(ini[i])) return false;
    }
    return true;
}

bool is_reserved_device_name(const std::filesystem::path& name) {
    // Windows looks at the part before the first dot, without the spaces that end it.
    const std::string text = path_text(name);
    std::string base = text.substr(0, text.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    base = ascii_lower(base);
    static constexpr std::array<std::string_view, 6> plain = {"con", "prn",    "aux",
                                                              "nul", "conin$", "conout$"};
    for (const std::string_view device : plain) {
        if (base == device) return true;
    }
    if (!base.starts_with("com") && !base.starts_with("lpt")) return false;
    const std::string_view number = std::string_view(base).substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\u00b9" ||
           number == "\u00b2" || number == "\u00b3";
}

}  // namespace qm
