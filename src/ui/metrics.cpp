/*
 * Keeps one scale for the program; values of zero or less become 1.
 */
#include "ui/metrics.h"

namespace qm {
namespace {
float current_scale = 1.0f;
}

void set_ui_scale(float scale) {
    current_scale = scale > 0.0f ? scale : 1.0f;
}
float ui_scale() {
    return current_scale;
}

}  // namespace qm
