#include "app/command_line.h"

#include <algorithm>

#include "app/load.h"
#include "core/paths.h"

namespace qm {
namespace {

// The argument after the first exact `option`, if the option has one.
std::optional<std::string> option_value(const std::vector<std::string>& args,
                                        const std::string& option) {
    if (args.empty()) return std::nullopt;
    const auto found = std::find(args.begin() + 1, args.end(), option);
    if (found == args.end() || found + 1 == args.end()) return std::nullopt;
    return *(found + 1);
}

std::filesystem::path default_backup_dir(const EnvLookup& env) {
    if (const auto profile = env("USERPROFILE")) {
        return path_from_text(*profile) / "QuillmereBackups";
    }
#ifndef _WIN32
    // USERPROFILE is a Windows variable; the home folder is its counterpart here.
    if (const auto home = env("HOME"); home && !home->empty()) {
        return path_from_text(*home) / "QuillmereBackups";
    }
#endif
    return "QuillmereBackups";
}

}  // namespace

StartupOptions parse_command_line(const std::vector<std::string>& args, const EnvLookup& env,
                                  const std::function<std::filesystem::path()>& default_folder) {
    StartupOptions options;
    const auto dir = option_value(args, "--dir");
    // Texts are UTF-8; on Windows a path made from narrow text would read the ANSI code page.
    options.save_folder = dir ? path_from_text(*dir) : default_folder();
    const auto backups = option_value(args, "--backups");
    options.backup_dir = backups ? path_from_text(*backups) : default_backup_dir(env);
    if (const auto game = option_value(args, "--game")) options.game_folder = path_from_text(*game);
    options.print_save_folder = !args.empty() && std::find(args.begin() + 1, args.end(),
                                                           "--print-save-folder") != args.end();
    return options;
}

}  // namespace qm
