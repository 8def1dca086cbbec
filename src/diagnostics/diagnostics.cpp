/*
 * Turns the test-only environment variables into a Diagnostics value, with one lookup for each
 * switch.
 */
#include "diagnostics/diagnostics.h"

#include "core/paths.h"

namespace qm {

bool measuring_switches_built() {
    return QUILLMERE_MEASURING != 0;
}

Diagnostics read_diagnostics(const EnvLookup& env) {
    Diagnostics d;
    d.widget_dump = env("QUILLMERE_WIDGET_DUMP").has_value();
    d.frame_counts = env("QUILLMERE_FRAME_COUNTS").has_value();
    if (const auto file = env("QUILLMERE_TEST_GAMEPAD"); file && !file->empty()) {
        d.test_gamepad = path_from_text(*file);
    }
    // When the switch is set but this build leaves it out, work_inline stays off and a notice is
    // left, so the run can say why the switch had no effect.
    if (env("QUILLMERE_WORK_INLINE")) {
        if (measuring_switches_built()) {
            d.work_inline = true;
        } else {
            d.notice =
                "QUILLMERE_WORK_INLINE is ignored: this build leaves out the measuring "
                "switches.";
        }
    }
    return d;
}

}  // namespace qm
