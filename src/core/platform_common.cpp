// What both platform sides share: the test hook that can make a file operation fail, the
// shape of {reason}, and the plain listing made from the listing with kinds.
#include "core/platform_common.h"

#include <system_error>
#include <utility>

namespace qm::platform {
namespace {

// The hook is a function-local static, so it exists before any caller and starts empty;
// set_fault_hook replaces it, and injected_fault reads it on every call.
std::function<int(FileOp)>& fault_hook() {
    static std::function<int(FileOp)> hook;
    return hook;
}

}  // namespace

void set_fault_hook(std::function<int(FileOp)> hook) {
    fault_hook() = std::move(hook);
}

int injected_fault(FileOp op) {
    const auto& hook = fault_hook();
    return hook ? hook(op) : 0;
}

bool is_plain_link(std::string_view link) {
    const std::size_t colon = link.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < link.size(); ++i) {
        const char c = link[i];
        const bool lower = c >= 'a' && c <= 'z';
        const bool letter_or_digit = lower || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (i < colon && !lower) return false;
        if (i >= colon + 3 && !letter_or_digit &&
            std::string_view("/._~-").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::filesystem::path absolute_or_given(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When absolute() fails, the path comes back unchanged, relative if it was.
    return error ? path : absolute;
}

Result<std::vector<std::filesystem::path>> list_directory(const std::filesystem::path& path) {
    Result<std::vector<DirectoryEntry>> entries = list_directory_entries(path);
    if (!entries) return fail(entries.error());
    std::vector<std::filesystem::path> names;
    names.reserve(entries->size());
    // Only the names are kept: each one is moved out of its entry, and the kinds are dropped.
    for (DirectoryEntry& entry : *entries) names.push_back(std::move(entry.name));
    return names;
}

std::string reason_text(std::string system_text, int code) {
    // Trailing white space is stripped, so "No such file\n" with code 2 becomes "No such file (os
    // error 2)".
    while (!system_text.empty() && (system_text.back() == ' ' || system_text.back() == '\n' ||
                                    system_text.back() == '\r' || system_text.back() == '\t')) {
        system_text.pop_back();
    }
    return system_text + " (os error " + std::to_string(code) + ")";
}

}  // namespace qm::platform
