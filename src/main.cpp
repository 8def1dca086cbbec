// Start-up: options, the test-only switches, the window, the application state, then the
// window's event loop (window/event_loop.h).
#include <GLFW/glfw3.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/initial_state.h"
#include "app/load.h"
#include "app/work.h"
#include "core/locations.h"
#include "core/paths.h"
#include "desktop/args.h"
#include "desktop/environment.h"
#include "desktop/start_messages.h"
#include "desktop/system_environment.h"
#include "diagnostics/diagnostics.h"
#include "os/stop.h"
#include "window/event_loop.h"
#include "window/open_window.h"
#include "window/session_end.h"
#include "window/window_icon.h"

namespace {

// Set once the window is open: a stop signal then wakes its loop, which ends; before that,
// the start-up ends at the loop's first turn.
std::atomic<bool> window_open{false};

// The test-only parts of the loop, as the switches ask.
void set_up_diagnostics(qm::WindowLoop& loop, const qm::Diagnostics& diagnostics) {
    loop.stand_in.file = diagnostics.test_gamepad;
    if (diagnostics.frame_counts) loop.frame_log.out = stderr;
}

qm::AppState initial_state(const qm::StartupOptions& options, qm::WindowLoop& loop,
                           const qm::Diagnostics& diagnostics) {
    qm::Environment env = qm::system_environment(options.under_steam);
    if (options.game_folder) {
        env.find_game_folder = [folder = *options.game_folder] { return std::optional(folder); };
    }
    // Long work runs on a thread of its own, which wakes the loop when its progress changes
    // and when it ends; every wake-up builds a frame. Measuring only: with the work inline it
    // runs on the window's thread, as it did before it had a thread of its own.
    if (!diagnostics.work_inline) env.wake_from_work = [&loop] { qm::wake_from_work(loop); };
    qm::AppState state = qm::make_initial_state(options.save_folder, options.backup_dir, env);
    if (options.save_file) qm::open_save_path(state, *options.save_file);  // already absolute
    return state;
}

}  // namespace

// Start-up that never fails silently: every way out before the window is up says why.
int main(int argc, char** argv) {
    // Before any other thread starts: they all leave the stop signals to one of their own.
    qm::os::watch_stop_signals([] {
        if (window_open.load()) glfwPostEmptyEvent();
    });
    const std::vector<std::string> args = qm::program_arguments(argc, argv);
    const qm::Result<qm::StartupOptions> parsed = qm::parse_command_line(
        args, qm::environment_variable, [] { return qm::default_save_folder(); });
    // A command line that cannot be followed ends here, before any window: the usual status
    // of a usage error.
    if (!parsed) {
        qm::show_start_failure(parsed.error());
        return 2;
    }
    const qm::StartupOptions& options = *parsed;
    if (options.show_help) {
        qm::print_text(qm::help_text());
        return 0;
    }
    if (options.show_version) {
        qm::print_text(qm::version_text());
        return 0;
    }
    if (options.print_save_folder) {
        std::printf("%s\n", qm::path_text(qm::default_save_folder()).c_str());
        return 0;
    }
    const qm::Diagnostics diagnostics = qm::read_diagnostics(qm::environment_variable);
    if (!diagnostics.notice.empty()) std::fprintf(stderr, "%s\n", diagnostics.notice.c_str());
    if (const auto message = qm::missing_display_message(qm::environment_variable)) {
        qm::show_start_failure(*message);
        return 1;
    }
    const std::optional<qm::IconImage> icon = qm::decode_window_icon();
    if (!icon) {
        qm::show_start_failure("icon png");
        return 1;
    }
    qm::WindowLoop loop;
    set_up_diagnostics(loop, diagnostics);
    if (const qm::Status opened =
            qm::open_window(loop, *icon, options.ui_scale, diagnostics.widget_dump);
        !opened) {
        qm::show_start_failure(opened.error());
        qm::close_window(loop);
        return 1;
    }
    window_open.store(true);
    qm::AppState state = initial_state(options, loop, diagnostics);
    qm::finish_before_session_end(loop.window, [&state] {
        qm::end_work(state);
        qm::os::stopped_work_ended();
    });

    qm::run_event_loop(loop, state);
    // Work still running ends before the program does, out of sight: a write finishes its
    // rename and lets go of its lock, or after a stop request stops before its rename and
    // removes its temporary file. Its outcome is not shown, and nothing new starts.
    qm::hide_window(loop);
    qm::end_work(state);
    qm::os::stopped_work_ended();
    qm::close_window(loop);
    return 0;
}
