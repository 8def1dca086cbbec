#pragma once
// The real frame function in an ImGui context without a window or renderer. Every
// interactive widget reports itself through the item probe, so a test can click it by its
// label; each frame checks ImGui's stacks and that no two widgets shared an ID.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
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
    bool disabled = false;  // drawn disabled: it takes no click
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
    // Every item of the last frame, in the order drawn.
    const std::vector<ProbedItem>& items() const { return items_; }
    // The same, without a test failure: null when the last frame did not draw it.
    const ProbedItem* drawn(std::string_view label, std::string_view window = "") const;
    // Frames until one draws the item, as answers from another thread fill the window in:
    // false (a hang) when none has after a minute.
    bool frames_until_shown(AppState& state, std::string_view label, std::string_view window);
    // Moves the mouse onto the item, presses and releases it, one frame each.
    void click(AppState& state, std::string_view label, std::string_view window = "");
    // The same at a point of the display.
    void click_at(AppState& state, ImVec2 point);
    // Presses at `from`, moves to `to` in `steps` frames, lets go there: a finger's drag.
    void drag(AppState& state, ImVec2 from, ImVec2 to, int steps = 10);
    // Presses the key (a KeyMap index) in the next frame, releases it in the one after;
    // with `ctrl` the Ctrl key is held meanwhile.
    void key(AppState& state, ImGuiKey key, bool ctrl = false);
    // ImGui's own window of that name, or null.
    static ::ImGuiWindow* window(const char* name);

    // The gamepad, as the window's event loop gives it to the frame: ImGui's navigation
    // inputs (io.NavInputs, ImGuiNavInput_Activate for A and so on), set before every frame.
    // Connects a gamepad; ImGui navigates by it from then on. Two frames follow, in which the
    // legend of the buttons appears.
    void connect_gamepad(AppState& state);
    // Holds a control down, or lets go of it, from the next frame on.
    void hold(ImGuiNavInput control, bool down);
    // Presses the control in the next frame and lets go of it in the one after, then draws two
    // frames more; `times` times.
    void press(AppState& state, ImGuiNavInput control, int times = 1);
    // The Menu (Start) button, which ImGui has no name for: pressed and let go as press() does.
    void press_menu(AppState& state);
    // Holds the control down until `done()` is true (for at most `most_frames` frames), then
    // lets go: one press of the player's, however long. False when it never came true.
    template <class Done>
    bool hold_until(AppState& state, ImGuiNavInput control, Done done, int most_frames = 600) {
        ++pad_presses_;
        hold(control, true);
        bool reached = false;
        for (int i = 0; i < most_frames && !reached; ++i) {
            frame(state);
            reached = done();
        }
        hold(control, false);
        frames(state, 3);
        return reached;
    }
    // The controller's presses so far (a press held for several frames counts once).
    int pad_presses() const { return pad_presses_; }
    // The widget that has the controller's focus in the last frame; null when none has.
    const ProbedItem* focused() const;
    // Moves the focus with the left stick, as a player steers towards what they see, until
    // it is on the widget; a test failure when it does not get there.
    void steer_to(AppState& state, std::string_view label, std::string_view window);
    // RB until the focus is in the window whose name starts with `window`.
    void shoulder_to(AppState& state, std::string_view window);

  private:
    void check_frame_end();
    void check_unique_ids() const;

    ImGuiContext* context_;
    std::vector<ProbedItem> items_;
    std::array<float, ImGuiNavInput_COUNT> pad_{};
    int pad_presses_ = 0;
};

// ImGui's log ends lines with "\r\n" on Windows; the expectations use "\n".
inline std::string with_unix_line_ends(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Text that `draw` puts on screen, captured by ImGui's logging inside a window of its own
// (logging ends at the End() of a top-level window, so whole frames cannot be captured).
template <class Draw>
std::string rendered_text(Draw draw) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 600));  // nothing clipped away
    ImGui::Begin("##capture");
    ImGui::LogToBuffer();
    draw();
    std::string text = with_unix_line_ends(GImGui->LogBuffer.c_str());
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    return text;
}

// Text of a floating window that `draw` shows. Such a window ends the capture at its End(),
// which hands the text to ImGui's clipboard.
template <class Draw>
std::string window_text(Draw draw) {
    ImGui::NewFrame();
    ImGui::LogToClipboard();
    draw();
    ImGui::LogFinish();  // in case the window was not drawn
    std::string text = with_unix_line_ends(ImGui::GetClipboardText());
    ImGui::Render();
    return text;
}

}  // namespace qm::test
