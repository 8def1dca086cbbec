#pragma once
// Test-only: the environment variable QUILLMERE_TEST_GAMEPAD names a file that stands in for
// a gamepad, so the real window can be measured and driven by a controller where there is
// none (Xvfb). While the file exists a gamepad is connected, holding down the controls the
// file lists, separated by white space:
//   a b x y lb rb lt rt up down left right stick-up stick-down stick-left stick-right
// (up, down, left and right are the D-pad); an empty file is a gamepad at rest. The loop reads
// it as it reads a real gamepad: at every wake-up, about 30 times a second while connected;
// like a real one plugged in, the file's appearing is seen at the next event. The file is read
// again when its time changes: replace it by a new file (write, then rename) for each change.
#include <optional>
#include <string_view>

#include "ui/gamepad_mapping.h"

namespace qm {

// The controls a list of names holds down; unknown names are ignored.
GamepadState held_controls(std::string_view names);
// The stand-in's controls as the loop reads a gamepad; nothing without the variable or the
// file.
std::optional<NavInputArray> stand_in_gamepad();

}  // namespace qm
