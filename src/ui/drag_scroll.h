#pragma once
// Dragging a list scrolls it, as a finger on a touch screen expects (the Steam Deck's screen
// reaches the program as a mouse). A press that moves further than a small distance becomes a
// drag: the list follows the pointer and the row pressed first is not clicked.
namespace qm::ui {

// Called inside the scrolling window (a child, a table's rows, a drop-down's list) after its
// rows are drawn.
void drag_to_scroll();

}  // namespace qm::ui
