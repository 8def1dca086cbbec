#pragma once
// Test-only: the environment variable QUILLMERE_TEST_GAMEPAD stands in for a connected
// gamepad, so the real window can be measured and driven by a controller where there is
// none (Xvfb). Its value names a file that lists the controls held down, separated by white
// space:
//   a b x y lb rb lt rt up down left right stick-up stick-down stick-left stick-right
// (up, down, left and right are the D-pad). A missing or empty file is a gamepad at rest.
#include <optional>
#include <string_view>

#include "ui/gamepad_mapping.h"

namespace qm {

// The controls a list of names holds down; unknown names are ignored.
GamepadState held_controls(std::string_view names);
// The stand-in's controls as the loop reads a gamepad; nothing without the variable.
std::optional<NavInputArray> stand_in_gamepad();

}  // namespace qm
