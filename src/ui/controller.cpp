#include "ui/controller.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "ui/gamepad_mapping.h"
#include "ui/metrics.h"

namespace qm::ui {
namespace {

// The controller as the player holds it, and what this frame does with it.
struct Pad {
    NavInputArray now{};
    std::array<float, ImGuiNavInput_COUNT> down_seconds{};  // -1 while up
    bool cancel_window = false;
    bool preview = false;
    bool toggle = false;
    bool activate = false;
    bool keyboard = false;  // a text field was activated by A
    int panel_step = 0;
    int number_step = 0;
    ImGuiID number_field = 0;                // the focused number field of the last frame
    std::vector<ImGuiWindow*> entries;       // offered in this frame
    std::vector<ImGuiWindow*> last_entries;  // offered in the last one
};

Pad& pad() {
    static Pad state = [] {
        Pad p;
        p.down_seconds.fill(-1.0f);
        return p;
    }();
    return state;
}

bool navigating_by_gamepad() {
    const ImGuiIO& io = ImGui::GetIO();
    return (io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0 &&
           (io.BackendFlags & ImGuiBackendFlags_HasGamepad) != 0;
}

bool pressed(ImGuiNavInput input) {
    return pad().down_seconds[input] == 0.0f;
}

// Presses of a held control, with the keyboard's repeat delay and rate.
int presses(ImGuiNavInput input) {
    const float held = pad().down_seconds[input];
    if (held < 0.0f) return 0;
    const ImGuiIO& io = ImGui::GetIO();
    return ImGui::CalcTypematicRepeatAmount(held - io.DeltaTime, held, io.KeyRepeatDelay,
                                            io.KeyRepeatRate);
}

void read_controls(const ImGuiIO& io) {
    Pad& p = pad();
    std::copy(std::begin(io.NavInputs), std::end(io.NavInputs), p.now.begin());
    for (std::size_t i = 0; i < p.now.size(); ++i) {
        float& held = p.down_seconds[i];
        if (p.now[i] <= 0.0f) {
            held = -1.0f;
        } else {
            held = held < 0.0f ? 0.0f : held + io.DeltaTime;
        }
    }
}

bool any_pressed() {
    for (int i = 0; i < ImGuiNavInput_COUNT; ++i) {
        if (pressed(static_cast<ImGuiNavInput>(i))) return true;
    }
    return false;
}

// The position of the front window in the ring; -1 when it is none of them (a drop-down's
// list, or nothing has the focus).
int front_stop(const FocusRing& ring) {
    const ImGuiContext& g = *GImGui;
    if (!g.NavWindow) return -1;
    const ImGuiWindow* front = g.NavWindow->RootWindow;
    for (std::size_t i = 0; i < ring.windows.size(); ++i) {
        if (ImGui::FindWindowByName(ring.windows[i]) == front) return static_cast<int>(i);
    }
    return -1;
}

// What ImGui navigates by: the D-pad and the stick move, A activates and starts typing in a
// text field, B cancels. What the program answers itself is taken out.
void rewrite_nav_inputs(ImGuiIO& io, bool on_number_field) {
    const Pad& p = pad();
    float* in = io.NavInputs;
    in[ImGuiNavInput_Input] = p.now[ImGuiNavInput_Activate];
    if (p.cancel_window) in[ImGuiNavInput_Cancel] = 0.0f;
    const float left = on_number_field ? 0.0f : p.now[ImGuiNavInput_DpadLeft];
    const float right = on_number_field ? 0.0f : p.now[ImGuiNavInput_DpadRight];
    in[ImGuiNavInput_DpadLeft] = std::max(left, p.now[ImGuiNavInput_LStickLeft]);
    in[ImGuiNavInput_DpadRight] = std::max(right, p.now[ImGuiNavInput_LStickRight]);
    in[ImGuiNavInput_DpadUp] = std::max(p.now[ImGuiNavInput_DpadUp], p.now[ImGuiNavInput_LStickUp]);
    in[ImGuiNavInput_DpadDown] =
        std::max(p.now[ImGuiNavInput_DpadDown], p.now[ImGuiNavInput_LStickDown]);
    for (const ImGuiNavInput own :
         {ImGuiNavInput_Menu, ImGuiNavInput_LStickLeft, ImGuiNavInput_LStickRight,
          ImGuiNavInput_LStickUp, ImGuiNavInput_LStickDown, ImGuiNavInput_FocusPrev,
          ImGuiNavInput_FocusNext, ImGuiNavInput_TweakSlow, ImGuiNavInput_TweakFast}) {
        in[own] = 0.0f;
    }
}

// Shows where the focus is, so that the press acts on it at once: ImGui activates only a
// focus it shows.
void show_focus() {
    ImGuiContext& g = *GImGui;
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
}

bool last_item_enabled() {
    return (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
}

bool last_item_focused() {
    const ImGuiContext& g = *GImGui;
    return g.NavId != 0 && g.LastItemData.ID == g.NavId;
}

// A window drawn in the last frame (this one has only begun).
ImGuiWindow* open_window(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window && window->WasActive ? window : nullptr;
}

// Where the focus enters `window`: a child window it offered in the last frame, or itself.
ImGuiWindow* entry_of(ImGuiWindow* window) {
    for (ImGuiWindow* entry : pad().last_entries) {
        if (entry->RootWindow == window && entry->WasActive) return entry;
    }
    return window;
}

// Gives `window` the focus where it last had it, or on its first control.
void focus_window(ImGuiWindow* window) {
    ImGuiContext& g = *GImGui;
    ImGui::FocusWindow(window);
    if (g.NavId == 0) ImGui::NavInitWindow(window, true);
    show_focus();
}

void move_between_windows(const FocusRing& ring, int step) {
    std::vector<ImGuiWindow*> open;
    for (const char* name : ring.windows) {
        if (ImGuiWindow* window = open_window(name)) open.push_back(window);
    }
    if (open.empty()) return;
    const ImGuiContext& g = *GImGui;
    const ImGuiWindow* front = g.NavWindow ? g.NavWindow->RootWindow : nullptr;
    const auto at = std::find(open.begin(), open.end(), front);
    const int count = static_cast<int>(open.size());
    // From outside the ring, RB goes to the first window and LB to the last.
    const int from = at == open.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - open.begin());
    focus_window(entry_of(open[static_cast<std::size_t>(((from + step) % count + count) % count)]));
}

}  // namespace

// A frame around the focused control, thicker than ImGui's own and in a colour nothing
// else uses, so it is seen at arm's length.
void draw_focus_frame() {
    if (!navigating_by_gamepad()) return;
    const ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.NavWindow;
    if (!window || !window->Active || g.NavId == 0 || !g.NavIdIsAlive || g.NavDisableHighlight ||
        g.NavWindowingTarget) {
        return;
    }
    const float thickness = std::max(2.0f, std::round(pt(3.0f)));
    const float distance = 3.0f + thickness * 0.5f;
    ImRect frame = ImGui::WindowRectRelToAbs(window, window->NavRectRel[g.NavLayer]);
    frame.ClipWith(window->InnerClipRect);
    if (frame.GetWidth() <= 0.0f || frame.GetHeight() <= 0.0f) return;
    frame.Expand(distance);
    window->DrawList->PushClipRect(frame.Min, frame.Max);
    frame.Expand(-thickness * 0.5f);  // the line's middle
    window->DrawList->AddRect(frame.Min, frame.Max, ImGui::GetColorU32(ImGuiCol_NavHighlight),
                              g.Style.FrameRounding, 0, thickness);
    window->DrawList->PopClipRect();
}

void set_gamepad_connected(bool connected) {
    ImGuiIO& io = ImGui::GetIO();
    if (connected) {
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    } else {
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    }
}

bool gamepad_connected() {
    return navigating_by_gamepad();
}

void begin_controller_frame(const FocusRing& ring) {
    ImGuiIO& io = ImGui::GetIO();
    ImGuiContext& g = *GImGui;
    Pad& p = pad();
    const ImGuiID number_field = std::exchange(p.number_field, 0);
    p.last_entries = std::exchange(p.entries, {});
    p.cancel_window = p.preview = p.toggle = p.activate = false;
    p.panel_step = p.number_step = 0;
    if (!navigating_by_gamepad()) {
        p.now.fill(0.0f);
        p.down_seconds.fill(-1.0f);
        return;
    }
    read_controls(io);

    // A control that is active (a text field being typed in) or an open drop-down keeps the
    // controller to itself.
    const bool free = g.ActiveId == 0 && g.OpenPopupStack.Size == 0;
    const int front = front_stop(ring);
    const bool in_panel = front >= 0 && static_cast<std::size_t>(front) < ring.panel_count;
    // In a list inside the window, B is ImGui's: back to the window's buttons.
    const bool above_panels = front >= 0 && !in_panel && g.NavWindow == g.NavWindow->RootWindow;
    p.cancel_window = free && above_panels && pressed(ImGuiNavInput_Cancel);
    p.preview = free && in_panel && pressed(ImGuiNavInput_Input);
    p.toggle = free && pressed(ImGuiNavInput_Menu);
    p.activate = pressed(ImGuiNavInput_Activate);
    if (free) {
        p.panel_step =
            int{pressed(ImGuiNavInput_FocusNext)} - int{pressed(ImGuiNavInput_FocusPrev)};
    }
    const bool on_number_field = free && number_field != 0 && number_field == g.NavId;
    if (on_number_field) {
        p.number_step = presses(ImGuiNavInput_DpadRight) - presses(ImGuiNavInput_DpadLeft) +
                        10 * (presses(ImGuiNavInput_TweakFast) - presses(ImGuiNavInput_TweakSlow));
    }
    rewrite_nav_inputs(io, on_number_field);
    if (g.NavId != 0 && any_pressed()) show_focus();
}

void controller_frame_started(const FocusRing& ring) {
    if (navigating_by_gamepad() && pad().panel_step != 0) {
        move_between_windows(ring, pad().panel_step);
    }
}

bool pad_toggle_pressed() {
    return pad().toggle && last_item_focused() && last_item_enabled();
}

bool pad_preview_pressed() {
    return pad().preview && last_item_enabled();
}

int pad_number_step() {
    return last_item_focused() && last_item_enabled() ? pad().number_step : 0;
}

void mark_number_field() {
    if (last_item_focused()) pad().number_field = GImGui->LastItemData.ID;
}

void note_text_field() {
    if (pad().activate && ImGui::IsItemActivated()) pad().keyboard = true;
}

void offer_focus_entry() {
    ImGuiWindow* list = ImGui::GetCurrentWindow();
    pad().entries.push_back(list);
    // A window that opens with the focus gives it to its list at once.
    const ImGuiContext& g = *GImGui;
    if (navigating_by_gamepad() && list->RootWindow->Appearing && g.NavWindow == list->RootWindow) {
        focus_window(list);
    }
}

bool take_keyboard_request() {
    return std::exchange(pad().keyboard, false);
}

bool pad_cancel_pressed() {
    return pad().cancel_window && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
}

}  // namespace qm::ui
