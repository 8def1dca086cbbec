#pragma once
// The real frame function in an ImGui context without a window or renderer. Every
// interactive widget reports itself through the item probe, so a test can click it by its
// label; each frame checks ImGui's stacks and that no two widgets shared an ID.
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"

struct ImGuiWindow;

namespace qm::test {

struct ProbedItem {
    std::string label;
    std::string window;  // name of the ImGui window it was drawn in
    ImGuiID id = 0;
    ImVec2 min;
    ImVec2 max;
};

class HeadlessUi {
  public:
    explicit HeadlessUi(ImVec2 display = ImVec2(1150, 780));
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    void frame(AppState& state);
    void frames(AppState& state, int count);
    // The item with this label in the last frame, drawn in a window whose name starts with
    // `window` (any window when empty); records a test failure and returns null when absent.
    const ProbedItem* find(std::string_view label, std::string_view window = "") const;
    // Moves the mouse onto the item, presses and releases it, one frame each.
    void click(AppState& state, std::string_view label, std::string_view window = "");
    // Presses the key (a KeyMap index) in the next frame, releases it in the one after.
    void key(AppState& state, ImGuiKey key);
    // ImGui's own window of that name, or null.
    static ::ImGuiWindow* window(const char* name);

  private:
    void check_frame_end();
    void check_unique_ids() const;

    ImGuiContext* context_;
    std::vector<ProbedItem> items_;
};

}  // namespace qm::test
