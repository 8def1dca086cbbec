/*
 * Runs the application's real frame function in an ImGui context with no window or renderer, and
 * lets tests act on it as a player would. The constructor installs an item probe that appends each
 * reported widget to items_. frame() clears that list first, so find, drawn, focused and click
 * only ever see the last frame. Input helpers set mouse, key or pad_ values and then run frames,
 * because ImGui reads input once per frame. After each frame, unbalanced stacks and clashing
 * widget IDs are reported as test failures rather than aborts.
 */
#include "headless_ui.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "diagnostics/item_probe.h"
#include "ui/controller.h"
#include "ui/frame.h"

namespace qm::test {

HeadlessUi::HeadlessUi(ImVec2 display) : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file, no window positions are read or written, so one test's layout cannot leak
    // into another.
    io.IniFilename = nullptr;
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    // An identity key map lets key() index io.KeysDown directly with an ImGuiKey value.
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // ImGui needs the font atlas built before a frame; no renderer uploads it here, so the pixels
    // are simply dropped.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The probe reads ImGui's last-item data, so it must run right after the widget it names. It
    // captures this, which is why the destructor clears it.
    set_item_probe([this](std::string_view label) {
        ImGuiContext& g = *GImGui;
        items_.push_back(ProbedItem{std::string(label), g.CurrentWindow->Name, g.LastItemData.ID,
                                    g.LastItemData.Rect.Min, g.LastItemData.Rect.Max,
                                    (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0});
    });
}

HeadlessUi::~HeadlessUi() {
    ui::set_gamepad_connected(false);  // the controller's record outlives the context
    set_item_probe({});
    ImGui::DestroyContext(context_);
}

// pad_ is copied in before every frame, so a control held with hold() stays down until released.
// The stacks are checked before Render() because Render ends the frame.
void HeadlessUi::frame(AppState& state) {
    items_.clear();
    std::copy(pad_.begin(), pad_.end(), ImGui::GetIO().NavInputs);
    new_frame();
    run_frame(state);
    check_frame_end();
    ImGui::Render();
    check_unique_ids();
}

void HeadlessUi::frames(AppState& state, int count) {
    for (int i = 0; i < count; ++i) frame(state);
}

// ImGui's own checks abort the process; these report the same faults as test failures.
void HeadlessUi::check_frame_end() {
    ImGuiContext& g = *GImGui;
    // ImGui keeps one implicit window open during a frame, and that window's ID stack holds its
    // own seed. So 1 is the balanced size for both stacks, and 0 for the others.
    const bool balanced = g.CurrentWindowStack.Size == 1 && g.ColorStack.Size == 0 &&
                          g.StyleVarStack.Size == 0 && g.FontStack.Size == 0 &&
                          g.GroupStack.Size == 0 && g.BeginPopupStack.Size == 0 &&
                          g.CurrentWindow->IDStack.Size == 1;
    if (!balanced) {
        ADD_FAILURE() << "unbalanced ImGui stacks: windows " << g.CurrentWindowStack.Size
                      << ", colours " << g.ColorStack.Size << ", style vars "
                      << g.StyleVarStack.Size << ", fonts " << g.FontStack.Size << ", groups "
                      << g.GroupStack.Size << ", popups " << g.BeginPopupStack.Size << ", IDs "
                      << g.CurrentWindow->IDStack.Size;
        // Pops whatever was left open so that Render() can still end the frame.
        ImGui::ErrorCheckEndFrameRecover(nullptr);
    }
}

void HeadlessUi::check_unique_ids() const {
    // Maps each ID to the first label that used it. A failed emplace therefore names both widgets
    // that share the ID.
    std::map<ImGuiID, std::string> seen;
    for (const ProbedItem& item : items_) {
        EXPECT_NE(item.id, 0u) << item.label;
        const auto [at, fresh] = seen.emplace(item.id, item.label);
        EXPECT_TRUE(fresh) << "ID clash between '" << at->second << "' and '" << item.label << "'";
    }
}

const ProbedItem* HeadlessUi::find(std::string_view label, std::string_view window) const {
    if (const ProbedItem* item = drawn(label, window)) return item;
    ADD_FAILURE() << "no widget '" << label << "' in window '" << window << "'";
    return nullptr;
}

const ProbedItem* HeadlessUi::drawn(std::string_view label, std::string_view window) const {
    for (const ProbedItem& item : items_) {
        // A prefix match also accepts child windows, whose ImGui names begin with their parent's
        // name; an empty window name matches every item.
        if (item.label == label && std::string_view(item.window).starts_with(window)) return &item;
    }
    return nullptr;
}

bool HeadlessUi::frames_until_shown(AppState& state, std::string_view label,
                                    std::string_view window) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!drawn(label, window)) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        // The 1 ms pause between frames gives the other thread time to deliver its answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame(state);
    }
    return true;
}

void HeadlessUi::click(AppState& state, std::string_view label, std::string_view window) {
    const ProbedItem* item = find(label, window);
    if (!item) return;
    // Clicks at the centre of the recorded rectangle.
    click_at(state, ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2));
}

// Three frames: hover first so ImGui knows the item under the mouse, then press, then release.
void HeadlessUi::click_at(AppState& state, ImVec2 point) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    frame(state);
    io.MouseDown[0] = true;
    frame(state);
    io.MouseDown[0] = false;
    frame(state);
}

void HeadlessUi::drag(AppState& state, ImVec2 from, ImVec2 to, int steps) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    frame(state);
    io.MouseDown[0] = true;
    frame(state);
    for (int i = 1; i <= steps; ++i) {
        // t runs from 1/steps up to exactly 1, so the last step lands on `to`. For example, with
        // steps 10 and i 5, the mouse is halfway.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        io.MousePos = ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        frame(state);
    }
    io.MouseDown[0] = false;
    frames(state, 2);
}

void HeadlessUi::key(AppState& state, ImGuiKey key, bool ctrl) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeysDown[key] = true;
    frame(state);
    io.KeysDown[key] = false;
    frame(state);
    // Ctrl is released only after the key-up frame, so it is held for both frames.
    io.KeyCtrl = false;
}

::ImGuiWindow* HeadlessUi::window(const char* name) {
    return ImGui::FindWindowByName(name);
}

void HeadlessUi::connect_gamepad(AppState& state) {
    ui::set_gamepad_connected(true);
    frames(state, 2);
}

void HeadlessUi::hold(ImGuiNavInput control, bool down) {
    // Takes effect at the next frame(), which copies pad_ into io.NavInputs.
    pad_[control] = down ? 1.0f : 0.0f;
}

void HeadlessUi::press(AppState& state, ImGuiNavInput control, int times) {
    for (int i = 0; i < times; ++i) {
        ++pad_presses_;
        hold(control, true);
        frame(state);
        hold(control, false);
        frame(state);
        // As the window's loop does until the picture settles: a move carried on past the
        // edge of a list or a panel takes a frame for each step.
        frames(state, 2);
    }
}

void HeadlessUi::press_menu(AppState& state) {
    ++pad_presses_;
    ui::set_menu_button(true);
    frame(state);
    ui::set_menu_button(false);
    frames(state, 3);
}

const ProbedItem* HeadlessUi::focused() const {
    const ImGuiContext& g = *GImGui;
    // A highlight turned off means the mouse has taken over, so no widget has visible focus.
    if (g.NavId == 0 || g.NavDisableHighlight) return nullptr;
    for (const ProbedItem& item : items_) {
        if (item.id == g.NavId) return &item;
    }
    return nullptr;
}

void HeadlessUi::steer_to(AppState& state, std::string_view label, std::string_view window) {
    constexpr int most_moves = 60;
    for (int move = 0; move < most_moves; ++move) {
        const ProbedItem* target = find(label, window);
        if (!target) return;
        const ImGuiContext& g = *GImGui;
        if (g.NavId == target->id) return;
        // With no focus there is no rectangle to steer from.
        if (g.NavId == 0 || g.NavDisableHighlight || !g.NavWindow) {
            ADD_FAILURE() << "no focus on the way to '" << label << "'";
            return;
        }
        // Where the focus is, whatever has it (a list's frame is no probed widget).
        const ImRect at =
            ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[g.NavLayer]);
        // Along the row while the target is on the focus's row, else up or down.
        const float target_middle = (target->min.y + target->max.y) / 2;
        ImGuiNavInput stick = ImGuiNavInput_LStickDown;
        // Example: a target whose middle is at y 105 and a focus spanning y 90–120 are on the same
        // row, so the move is left or right depending on the target's x. A target above the focus
        // gives up; anything else gives down.
        if (target_middle > at.Min.y && target_middle < at.Max.y) {
            stick = target->min.x < at.Min.x ? ImGuiNavInput_LStickLeft : ImGuiNavInput_LStickRight;
        } else if (target_middle < at.Min.y) {
            stick = ImGuiNavInput_LStickUp;
        }
        press(state, stick);
    }
    // Reached after 60 moves without arriving; the message names where the focus ended up.
    const ProbedItem* at = focused();
    ADD_FAILURE() << "the focus did not reach '" << label << "'; it is on '"
                  << (at ? at->label : "something unnamed") << "'";
}

void HeadlessUi::shoulder_to(AppState& state, std::string_view window) {
    constexpr int most_presses = 10;
    for (int i = 0; i < most_presses; ++i) {
        const ImGuiWindow* nav = GImGui->NavWindow;
        // The root window's name is compared, so focus on a child of the panel counts as being in
        // it.
        if (nav && std::string_view(nav->RootWindow->Name).starts_with(window) &&
            !GImGui->NavDisableHighlight) {
            return;
        }
        // FocusNext is the RB shoulder button.
        press(state, ImGuiNavInput_FocusNext);
    }
    ADD_FAILURE() << "RB did not reach '" << window << "'";
}

}  // namespace qm::test
