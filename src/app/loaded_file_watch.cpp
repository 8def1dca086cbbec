/*
 * Stamps a file with its size, last write time and identity, starts a watch from the stamp taken
 * at load, and compares the disk with that stamp on a throttled look; the notice text then reports
 * what the last look found. A look only runs while seen is still same, so the first change or
 * disappearance stays until a new watch replaces this one.
 */
#include "app/loaded_file_watch.h"

#include "app/state.h"
#include "app/work.h"
#include "core/paths.h"

namespace qm {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    const Result<os::FileInfo> info = os::metadata(path);
    // A failed metadata call or a directory at the path gives no stamp, just as a missing file
    // does.
    if (!info || info->is_directory) return std::nullopt;
    const Result<os::FileIdentity> identity = os::file_identity(path);
    if (!identity) return std::nullopt;
    return FileStamp{info->size, info->last_write_ns, *identity};
}

LoadedFileWatch watch_from(std::optional<FileStamp> at_load) {
    LoadedFileWatch watch;
    watch.at_load = at_load;
    return watch;
}

void look_at_loaded_file(AppState& state, std::int64_t now) {
    LoadedFileWatch& watch = state.loaded_watch;
    if (!state.loaded || work_running(state) || watch.seen != LoadedFileWatch::Seen::same) return;
    // The second test makes a clock that went backwards look at once instead of waiting; with
    // looked_at 1.0e9 and now 1.3e9 the look is skipped.
    if (now - watch.looked_at < loaded_file_look_interval_ns && now >= watch.looked_at) return;
    watch.looked_at = now;
    const std::optional<FileStamp> stamp = file_stamp(state.loaded->source_path);
    // Two empty stamps compare equal, so a file that could not be inspected at load and still
    // cannot is not reported.
    if (stamp == watch.at_load) return;
    watch.seen = stamp ? LoadedFileWatch::Seen::changed : LoadedFileWatch::Seen::gone;
}

std::string loaded_file_notice(const AppState& state) {
    if (!state.loaded) return {};
    const std::string name = path_text(state.loaded->source_path.filename());
    switch (state.loaded_watch.seen) {
        case LoadedFileWatch::Seen::changed:
            return name + " changed on disk since it was loaded.";
        case LoadedFileWatch::Seen::gone:
            return name + " was moved or deleted since it was loaded.";
        case LoadedFileWatch::Seen::same:
            break;
    }
    return {};
}

}  // namespace qm
