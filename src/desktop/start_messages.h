#pragma once
// What the program says before it has a window: the --help and --version texts, and why it
// cannot start.
#include <string>

namespace qm {

// Writes the text to standard output. Windows: a windowed program has no console of its own,
// so it writes into the console of the command line that started it, or shows the text in a
// message box when there is none (started from Explorer).
void print_text(const std::string& text);

// Tells the player why the program cannot start: on standard error, and on Windows also in a
// message box, since there standard error is seen by no one.
void show_start_failure(const std::string& text);

}  // namespace qm
