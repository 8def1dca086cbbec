/*
 * Ignores both arguments; POSIX needs no hook here.
 */
#include "window/session_end.h"

namespace qm {

void finish_before_session_end(GLFWwindow*, std::function<void()>) {}

}  // namespace qm
