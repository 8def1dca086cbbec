#include "ui/controller.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "ui/focus_moves.h"
#include "ui/gamepad_mapping.h"
#include "ui/metrics.h"

namespace qm::ui {
namespace {

// LT and RT held this long step by 10 instead of 1.
constexpr float fast_step_after_seconds = 1.0f;

// The controller as the player holds it, and what this frame does with it.
struct Pad {
    std::array<float, ImGuiNavInput_COUNT> now{};
    std::array<float, ImGuiNavInput_COUNT> down_seconds{};  // -1 while up
    bool menu_down = false;
    float menu_seconds = -1.0f;
    bool connected = false;
    bool plugged = false;  // connected since the last frame
    bool in_use = false;   // the last press came from the controller
    bool cancel_window = false;
    bool list_back = false;
    bool preview = false;
    bool toggle = false;
    bool activate = false;
    bool menu = false;
    bool keyboard = false;     // a text field was activated by A
    bool start_focus = false;  // nothing has the focus: the start control takes it
    int panel_step = 0;
    int number_step = 0;
    ImGuiID number_field = 0;                   // the focused number field of the last frame
    std::vector<ImGuiWindow*> entries;          // offered in this frame
    std::vector<ImGuiWindow*> last_entries;     // offered in the last one
    std::vector<ImGuiWindow*> back_lists;       // lists whose B is "back", this frame
    std::vector<ImGuiWindow*> last_back_lists;  // and the last
    FocusKind kind = FocusKind::none;           // of the focused control, this frame
    FocusKind last_kind = FocusKind::none;
    bool holding = false;    // a window that keeps the focus is open
    ImGuiID last_front = 0;  // the last window of the ring with the focus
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

// The steps a held trigger makes in this frame: 1 each, 10 once held a while.
int trigger_steps(ImGuiNavInput input) {
    const int count = presses(input);
    return pad().down_seconds[input] >= fast_step_after_seconds ? count * 10 : count;
}

float held_for(float seconds, bool down, float delta) {
    return down ? (seconds < 0.0f ? 0.0f : seconds + delta) : -1.0f;
}

void read_controls(const ImGuiIO& io) {
    Pad& p = pad();
    std::copy(std::begin(io.NavInputs), std::end(io.NavInputs), p.now.begin());
    for (std::size_t i = 0; i < p.now.size(); ++i) {
        p.down_seconds[i] = held_for(p.down_seconds[i], p.now[i] > 0.0f, io.DeltaTime);
    }
    p.menu_seconds = held_for(p.menu_seconds, p.menu_down, io.DeltaTime);
}

bool any_pressed() {
    for (int i = 0; i < ImGuiNavInput_COUNT; ++i) {
        if (pressed(static_cast<ImGuiNavInput>(i))) return true;
    }
    return pad().menu_seconds == 0.0f;
}

// The mouse or the keyboard was used in this frame.
bool desk_input(const ImGuiIO& io) {
    for (const bool clicked : io.MouseClicked) {
        if (clicked) return true;
    }
    if (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f || io.InputQueueCharacters.Size > 0) {
        return true;
    }
    for (const float held : io.KeysDownDuration) {
        if (held == 0.0f) return true;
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
    for (std::size_t i = 0; i < ring.holding.size(); ++i) {
        if (ImGui::FindWindowByName(ring.holding[i]) == front) {
            return static_cast<int>(ring.windows.size() + i);
        }
    }
    return -1;
}

bool in_back_list() {
    const ImGuiContext& g = *GImGui;
    const std::vector<ImGuiWindow*>& lists = pad().last_back_lists;
    return g.NavWindow && std::find(lists.begin(), lists.end(), g.NavWindow) != lists.end();
}

// What ImGui navigates by: the D-pad and the stick move, A activates and starts typing in a
// text field, B cancels. What the program answers itself is taken out.
void rewrite_nav_inputs(ImGuiIO& io) {
    const Pad& p = pad();
    float* in = io.NavInputs;
    in[ImGuiNavInput_Input] = p.now[ImGuiNavInput_Activate];
    if (p.cancel_window || p.list_back) in[ImGuiNavInput_Cancel] = 0.0f;
    const auto either = [&p](ImGuiNavInput dpad, ImGuiNavInput stick) {
        return std::max(p.now[dpad], p.now[stick]);
    };
    in[ImGuiNavInput_DpadLeft] = either(ImGuiNavInput_DpadLeft, ImGuiNavInput_LStickLeft);
    in[ImGuiNavInput_DpadRight] = either(ImGuiNavInput_DpadRight, ImGuiNavInput_LStickRight);
    in[ImGuiNavInput_DpadUp] = either(ImGuiNavInput_DpadUp, ImGuiNavInput_LStickUp);
    in[ImGuiNavInput_DpadDown] = either(ImGuiNavInput_DpadDown, ImGuiNavInput_LStickDown);
    for (const ImGuiNavInput own :
         {ImGuiNavInput_Menu, ImGuiNavInput_LStickLeft, ImGuiNavInput_LStickRight,
          ImGuiNavInput_LStickUp, ImGuiNavInput_LStickDown, ImGuiNavInput_FocusPrev,
          ImGuiNavInput_FocusNext, ImGuiNavInput_TweakSlow, ImGuiNavInput_TweakFast}) {
        in[own] = 0.0f;
    }
}

bool last_item_enabled() {
    return (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
}

bool last_item_focused() {
    const ImGuiContext& g = *GImGui;
    return g.NavId != 0 && g.LastItemData.ID == g.NavId;
}

// Sorts out the presses of this frame; `free`: no text field is typed in, no drop-down is open.
void sort_presses(const FocusRing& ring, bool free) {
    const ImGuiContext& g = *GImGui;
    Pad& p = pad();
    const int front = front_stop(ring);
    const bool in_panel = front >= 0 && static_cast<std::size_t>(front) < ring.panel_count;
    const bool in_list = g.NavWindow && g.NavWindow != g.NavWindow->RootWindow;
    p.list_back = free && in_list && in_back_list() && pressed(ImGuiNavInput_Cancel);
    // In any other list inside a window, B is ImGui's: back to the window's buttons.
    p.cancel_window = free && front >= 0 && !in_panel && !in_list && pressed(ImGuiNavInput_Cancel);
    p.preview = free && in_panel && !p.holding && pressed(ImGuiNavInput_Input);
    p.toggle = free && pressed(ImGuiNavInput_Menu);
    p.activate = pressed(ImGuiNavInput_Activate);
    p.menu = g.ActiveId == 0 && p.menu_seconds == 0.0f;
    if (free && !p.holding) {
        p.panel_step =
            int{pressed(ImGuiNavInput_FocusNext)} - int{pressed(ImGuiNavInput_FocusPrev)};
    }
}

}  // namespace

// A frame around the focused control, thicker than ImGui's own and in a colour nothing
// else uses, so it is seen at arm's length.
void draw_focus_frame() {
    if (!navigating_by_gamepad() || carrying_move()) return;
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
    Pad& p = pad();
    if (connected != p.connected) p.in_use = p.plugged = connected;  // plugged in, or pulled out
    p.connected = connected;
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

void set_menu_button(bool down) {
    pad().menu_down = down;
}

bool controller_in_use() {
    return navigating_by_gamepad() && pad().in_use;
}

void begin_controller_frame(const FocusRing& ring) {
    ImGuiIO& io = ImGui::GetIO();
    ImGuiContext& g = *GImGui;
    Pad& p = pad();
    const ImGuiID number_field = std::exchange(p.number_field, 0);
    p.last_entries = std::exchange(p.entries, {});
    p.last_back_lists = std::exchange(p.back_lists, {});
    p.last_kind = std::exchange(p.kind, FocusKind::none);
    p.cancel_window = p.list_back = p.preview = p.toggle = p.activate = p.menu = false;
    p.start_focus = false;
    p.panel_step = p.number_step = 0;
    if (!navigating_by_gamepad()) {
        p.now.fill(0.0f);
        p.down_seconds.fill(-1.0f);
        p.menu_seconds = -1.0f;
        return;
    }
    read_controls(io);
    if (any_pressed()) {
        p.in_use = true;
    } else if (desk_input(io)) {
        p.in_use = false;
    }
    p.holding = holding_window(ring, true) != nullptr;
    carry_move_over_edges(ring, p.last_entries);

    // A control that is active (a text field being typed in) or an open drop-down keeps the
    // controller to itself.
    const bool free = g.ActiveId == 0 && g.OpenPopupStack.Size == 0;
    sort_presses(ring, free);
    const bool on_number_field = free && number_field != 0 && number_field == g.NavId;
    if (on_number_field) {
        p.number_step =
            trigger_steps(ImGuiNavInput_TweakFast) - trigger_steps(ImGuiNavInput_TweakSlow);
    }
    // Nothing has the focus, or the gamepad was just plugged in, and no move on its way gives
    // it any (ImGui's own first control of a window that has just appeared does not count).
    const bool moving = g.NavMoveForwardToNextFrame || g.NavMoveSubmitted ||
                        (g.NavInitRequestFromMove && (g.NavInitRequest || g.NavInitResultId != 0));
    const bool unfocused =
        g.NavWindow == nullptr || g.NavId == 0 || std::exchange(p.plugged, false);
    p.start_focus =
        !p.holding && unfocused && g.ActiveId == 0 && g.OpenPopupStack.Size == 0 && !moving;
    rewrite_nav_inputs(io);
    if (any_pressed()) show_focus();
    const int front = front_stop(ring);
    if (front >= 0 && static_cast<std::size_t>(front) < ring.windows.size()) {
        p.last_front = g.NavWindow->RootWindow->ID;
    }
}

void controller_frame_started(const FocusRing& ring) {
    if (!navigating_by_gamepad()) return;
    Pad& p = pad();
    // A window that keeps the focus takes it back at the controller's next press.
    if (ImGuiWindow* holder = holding_window(ring, false)) {
        const ImGuiContext& g = *GImGui;
        const bool elsewhere = !g.NavWindow || g.NavWindow->RootWindow != holder;
        if (elsewhere && any_pressed() && g.OpenPopupStack.Size == 0) {
            focus_window(entry_of(holder, p.last_entries));
        }
        return;
    }
    const ImGuiContext& g = *GImGui;
    // The focus fell outside the ring (a window closed and ImGui gave it to none of ours): the
    // controller's next press finds it where it was last.
    if (front_stop(ring) < 0 && g.OpenPopupStack.Size == 0 && any_pressed()) {
        ImGuiWindow* back = ImGui::FindWindowByID(p.last_front);
        if (back && back->WasActive) focus_window(entry_of(back, p.last_entries));
    }
    if (p.panel_step != 0) move_between_windows(ring, p.panel_step, p.last_entries);
}

void note_focus_kind(FocusKind kind) {
    if (last_item_focused()) pad().kind = kind;
}

FocusKind focused_kind() {
    return pad().last_kind;
}

bool typing() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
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

void offer_focus_entry(bool rows_arrived) {
    ImGuiWindow* list = ImGui::GetCurrentWindow();
    pad().entries.push_back(list);
    // A window that opens with the focus gives it to its list at once.
    const ImGuiContext& g = *GImGui;
    const bool opening = list->RootWindow->Appearing || rows_arrived;
    if (navigating_by_gamepad() && opening && g.NavWindow == list->RootWindow) {
        focus_window(list);
    }
}

bool pad_list_back_pressed() {
    ImGuiWindow* list = ImGui::GetCurrentWindow();
    pad().back_lists.push_back(list);
    return pad().list_back && GImGui->NavWindow == list;
}

bool take_keyboard_request() {
    return std::exchange(pad().keyboard, false);
}

bool pad_cancel_pressed() {
    return pad().cancel_window && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
}

bool pad_menu_pressed() {
    return navigating_by_gamepad() && pad().menu;
}

void focus_here() {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (!navigating_by_gamepad() || !g.NavWindow || g.NavWindow->RootWindow != window->RootWindow) {
        return;
    }
    ImGui::FocusWindow(window);
    ImGui::SetFocusID(g.LastItemData.ID, window);
    g.NavInitRequest = false;
    g.NavInitResultId = 0;
    g.NavIdIsAlive = true;
    show_focus();
    if (!ImGui::IsItemVisible()) ImGui::ScrollToRectEx(window, g.LastItemData.Rect);
}

void offer_start_focus() {
    Pad& p = pad();
    if (!navigating_by_gamepad() || !p.start_focus) return;
    p.start_focus = false;
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::FocusWindow(window);
    ImGui::SetFocusID(g.LastItemData.ID, window);
    g.NavIdIsAlive = true;
    g.NavDisableHighlight = false;  // its frame shows; the mouse may still point elsewhere
}

}  // namespace qm::ui
