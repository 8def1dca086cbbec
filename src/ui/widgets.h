#pragma once
// ImGui widgets as the panels use them, each reported to the item probe.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/number_step.h"

namespace qm::ui {

bool button(const char* label);
bool small_button(const char* label);
bool radio(const char* label, bool active);
bool selectable(const char* label, bool selected, int flags = 0);  // ImGuiSelectableFlags
// A single-line field; width in ImGui units (0: the default). Returns "edited this frame".
bool text_field(const char* id, std::string& text, float width);
// A text field for a number, wide enough for `characters` digits and a sign, with a "−" and
// a "+" button beside it (for touch and the mouse) that step it by 1; the controller steps it
// too (ui/controller.h). At the Deck's scale the buttons are made for a finger (metrics.h).
// Returns "edited or stepped this frame".
bool number_field(const char* id, std::string& text, int characters, NumberField field);
// The width the field and its buttons take.
float number_field_width(int characters);
// The width of a field for `characters` digits and a sign.
float number_width(int characters);
// The side of the square "−" and "+" buttons.
float step_button_side();
// Calls row(i) for those of `count` rows of one height that the current window shows (a
// drop-down's open list, a child window), and leaves room for the others: a list costs what is
// in view, whatever its length. Each row gets its own ID scope. Row `keep`, when given, is
// called even out of view (the line a list opens on must exist to be scrolled to).
void clipped_rows(std::size_t count, const std::function<void(std::size_t)>& row,
                  std::optional<std::size_t> keep = std::nullopt);
// A drop-down without caption over `items`; the chosen entry is written to `value`. It opens
// on the chosen entry.
bool text_combo(const char* id, std::string& value, const std::vector<std::string>& items,
                float width);
void text(std::string_view text);
void colored_text(std::string_view text, float r, float g, float b);
void heading(std::string_view text);
// Text wrapped at the window's edge, with an ID of its own so the probe reports it (a line
// that tells what work found); it never takes the focus.
void wrapped_line(const char* id, std::string_view text);
// Text in a scrolling box as large as the text, at least `min_width` wide and at most
// `max_width` × `max_height` (ImGui units); `wrap` breaks long lines at the box's width
// instead of scrolling sideways.
struct BoxLimits {
    float min_width = 0.0f;
    float max_width = 0.0f;
    float max_height = 0.0f;
};
void bounded_text(const char* id, std::string_view text, const BoxLimits& limits, bool wrap);
// A line of text and, beside it, a bar filled to `fraction` (0 to 1) as high as the text;
// reported to the probe under the text.
void progress(std::string_view text, float fraction);
// A button drawn as the one Enter answers.
bool default_button(const char* label);
// ImGui keeps the first title of a window ("{title}###{id}") as its name; the name of the
// window being drawn is made to follow the title shown, as ImGui does itself where it lists
// windows (the widget dump reports it).
void name_after_title(const std::string& title);
// The width a button with this label takes.
float button_width(const char* label);

}  // namespace qm::ui
