#pragma once
// Test-only (QUILLMERE_WIDGET_DUMP): every widget's rectangle in window coordinates goes to
// stderr whenever it changes, as
//   widget<TAB>{window}<TAB>{label}<TAB>{x0} {y0} {x1} {y1}
// so a script driving the real window can click widgets by label. A widget that comes back
// after a frame without it is printed again, so a script can wait for a message anew. Before
// them one line names the font the text is drawn with:
//   font<TAB>{name}
// and while a gamepad is connected, a line names the widget the controller's focus moves to:
//   focus<TAB>{window}<TAB>{label}
// Without the switch nothing is installed and nothing is printed.
namespace qm {

// Installs the dump as the item probe; called once at start-up, after the fonts are loaded.
void install_widget_dump();

}  // namespace qm
