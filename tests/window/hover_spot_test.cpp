// Where a pointer move needs no frame: the decisions from a frame's hover, and over real
// frames that no move they let pass would have changed the picture.
#include "window/hover_spot.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/load.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "window/frame_skip.h"

namespace qm::test {
namespace {

FrameHover resting_on_a_widget() {
    FrameHover frame;
    frame.hovered_id = 7;
    frame.probed_id = 7;
    frame.probed_rect = {10, 20, 110, 40};
    return frame;
}

TEST(HoverSpot, QuietOnlyOnAProbedWidgetWithNothingElseAstir) {
    EXPECT_TRUE(hover_spot(resting_on_a_widget()).quiet);
    struct Case {
        const char* what;
        void (*change)(FrameHover&);
    };
    const Case cases[] = {
        {"nothing hovered", [](FrameHover& f) { f.hovered_id = 0; }},
        {"hovered widget not probed", [](FrameHover& f) { f.probed_id = 0; }},
        {"another widget took the hover", [](FrameHover& f) { f.hovered_id = 8; }},
        {"button down", [](FrameHover& f) { f.button_down = true; }},
        {"widget active", [](FrameHover& f) { f.item_active = true; }},
        {"dragging", [](FrameHover& f) { f.drag_drop = true; }},
        {"popup open", [](FrameHover& f) { f.popup_open = true; }},
        {"tooltip", [](FrameHover& f) { f.tooltip = true; }},
        {"controller focus shown", [](FrameHover& f) { f.nav_highlight = true; }},
        {"overlap allowed", [](FrameHover& f) { f.overlap_allowed = true; }},
        {"covered by a window", [](FrameHover& f) { f.covered = true; }},
    };
    for (const Case& c : cases) {
        FrameHover frame = resting_on_a_widget();
        c.change(frame);
        EXPECT_FALSE(hover_spot(frame).quiet) << c.what;
    }
}

TEST(HoverSpot, OnlyAMoveWithinTheQuietRectangleGoesWithoutAFrame) {
    const HoverSpot spot = hover_spot(resting_on_a_widget());
    struct Case {
        double x, y;
        bool down;
        bool frame;
    };
    const Case cases[] = {
        {50, 30, false, false},      {10, 20, false, false},  // inside; the minimum edge is in
        {109.9, 39.9, false, false}, {110, 30, false, true},  // the maximum edge is out
        {50, 40, false, true},       {9.5, 30, false, true},
        {50, 19, false, true},       {50, 30, true, true},  // a button held: every move
    };
    for (const Case& c : cases) {
        EXPECT_EQ(move_needs_frame(spot, c.x, c.y, c.down), c.frame) << c.x << ", " << c.y;
    }
    EXPECT_TRUE(move_needs_frame(HoverSpot{}, 50, 30, false));

    FramePacer pacer;  // such a move is counted and builds nothing
    pointer_stayed(pacer);
    EXPECT_EQ(pacer.events, 1u);
    EXPECT_FALSE(wants_frame(pacer));
}

// The pointer rests at points across the whole window with a save loaded; from each, a
// small move that the spot lets pass must leave the settled picture as it was, and moves
// that change the hover (between roster rows, onto buttons) must be asked for.
TEST(HoverSpot, NoMoveItLetsPassChangesTheRealPicture) {
    TempDir dir;
    dir.write("Save1.ini", save_with(31));
    AppState state = started_state(dir.path());
    HeadlessUi ui;
    load_selected_save(state);
    ui.frames(state, 3);
    ImGuiIO& io = ImGui::GetIO();
    const auto settle_at = [&](ImVec2 point) {
        io.MousePos = point;
        ui.frames(state, 2);
        return picture_hash(*ImGui::GetDrawData());
    };
    int passed = 0;
    int changed = 0;
    for (float y = 5; y < 780; y += 31) {
        for (float x = 5; x < 1150; x += 43) {
            const std::uint64_t before = settle_at(ImVec2(x, y));
            const HoverSpot spot = hover_spot(read_frame_hover());
            const ImVec2 moves[] = {{x + 13, y}, {x, y + 7}, {x - 29, y + 3}};
            for (const ImVec2 to : moves) {
                const bool needs = move_needs_frame(spot, to.x, to.y, false);
                const std::uint64_t after = settle_at(to);
                if (!needs) {
                    ++passed;
                    EXPECT_EQ(after, before) << x << ", " << y << " to " << to.x << ", " << to.y;
                }
                if (after != before) ++changed;
                settle_at(ImVec2(x, y));
            }
        }
    }
    EXPECT_GT(passed, 100);  // the roster's rows and the buttons give quiet spots
    EXPECT_GT(changed, 10);  // and hovers changed, so the check above could fail
}

}  // namespace
}  // namespace qm::test
