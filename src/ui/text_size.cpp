/*
 * Holds the chosen text size and a one-shot changed flag in a function-local static.
 * `set_text_size` stores a size without raising the flag. `step_text_size` raises it only when the
 * size actually moves, and `take_text_size_change` hands the size out once, then clears the flag.
 */
#include "ui/text_size.h"

#include <iterator>

namespace qm::ui {
namespace {

struct TextSize {
    float size = 1.0f;
    bool changed = false;
};

TextSize& current() {
    static TextSize state;
    return state;
}

}  // namespace

void set_text_size(float size) {
    current() = TextSize{size, false};
}

float text_size() {
    return current().size;
}

void step_text_size(int steps) {
    TextSize& t = current();
    // The tolerance keeps a size equal to a step from counting as between steps. Example: stepping
    // up from 1.0 skips 1.0 and gives 1.25, while stepping up from 1.1 also gives 1.25.
    constexpr float near = 0.001f;
    float size = t.size;
    for (; steps > 0; --steps) {
        for (const float step : text_sizes) {
            if (step > size + near) {
                size = step;
                break;
            }
        }
    }
    for (; steps < 0; ++steps) {
        for (auto step = std::rbegin(text_sizes); step != std::rend(text_sizes); ++step) {
            if (*step < size - near) {
                size = *step;
                break;
            }
        }
    }
    // At either end of the table no step is found, so the size stays the same and no change is
    // flagged.
    if (size != t.size) t = TextSize{size, true};
}

std::optional<float> take_text_size_change() {
    TextSize& t = current();
    if (!t.changed) return std::nullopt;
    t.changed = false;
    return t.size;
}

}  // namespace qm::ui
