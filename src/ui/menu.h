#pragma once
// What the menu (ui/menu_window.cpp) asks of the event loop.
namespace qm::ui {

// "Quit Quillmere" was pressed: the loop closes the window as its close button would.
bool quit_requested();

}  // namespace qm::ui
