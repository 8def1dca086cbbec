#pragma once
// The test-only switches, read from the environment once at start-up; the scripts that drive
// and measure the real window set them, a player never needs any:
//   QUILLMERE_WIDGET_DUMP=1      widget rectangles and the controller's focus on stderr
//                                (diagnostics/widget_dump.h)
//   QUILLMERE_TEST_GAMEPAD=FILE  a file that stands in for a gamepad
//                                (diagnostics/stand_in_gamepad.h)
//   QUILLMERE_FRAME_COUNTS=1     the loop's events, frames built and drawn, and the time of
//                                every frame built, on stderr (diagnostics/frame_log.h)
//   QUILLMERE_WORK_INLINE=1      long work on the window's thread, as it ran before it had a
//                                thread of its own: the reference scripts/measure_freeze.sh
//                                measures against
// The first three only watch or drive the window, and every build has them: the release files
// are driven through them (scripts/test-steps/release_files.sh). The last freezes the window
// while work runs, so it is measuring-only: a build configured with QUILLMERE_MEASURING=OFF
// (every release file) leaves it out and only says that it does.
#include <filesystem>
#include <optional>
#include <string>

#include "app/command_line.h"

namespace qm {

struct Diagnostics {
    bool widget_dump = false;
    std::optional<std::filesystem::path> test_gamepad;
    bool frame_counts = false;
    bool work_inline = false;
    std::string notice;  // for stderr: a switch that is set and that this build leaves out
};

// Whether this build reads the measuring-only switches.
bool measuring_switches_built();

// A switch is on when its variable is set, to anything (the gamepad's: to a file name).
Diagnostics read_diagnostics(const EnvLookup& env);

}  // namespace qm
