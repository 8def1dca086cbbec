// Which built frames are rendered and swapped: the picture hash over real frames, and the
// decisions the event loop takes from events and pictures.
#include "window/frame_skip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "headless_ui.h"
#include "support/app_fixtures.h"

namespace qm::test {
namespace {

struct PictureHash : ::testing::Test {
    TempDir dir;
    AppState state;
    HeadlessUi ui;
    void SetUp() override {
        dir.write("Save1.ini", save_with(31));
        state = started_state(dir.path());
    }
    std::uint64_t picture() { return picture_hash(*ImGui::GetDrawData()); }
};

TEST_F(PictureHash, EqualForTheSameFrameAndDifferentForAnyChange) {
    ui.frames(state, 3);
    const std::uint64_t still = picture();
    ui.frame(state);
    EXPECT_EQ(picture(), still);

    state.status = "Pick a save file, then press Load!";  // one glyph more
    ui.frame(state);
    EXPECT_NE(picture(), still);
    state.status = "Pick a save file, then press Load.";
    ui.frame(state);
    EXPECT_EQ(picture(), still);

    // What the vertices do not show: the texture and clipping of a draw command.
    ImDrawCmd& cmd = ImGui::GetDrawData()->CmdLists[0]->CmdBuffer[0];
    const ImDrawCmd kept = cmd;
    cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(12345));
    EXPECT_NE(picture(), still);
    cmd = kept;
    cmd.ClipRect.z -= 1;
    EXPECT_NE(picture(), still);
    cmd = kept;
    EXPECT_EQ(picture(), still);

    // The same draw lists on a display of another size or scale.
    ImGui::GetDrawData()->DisplaySize.x += 1;
    EXPECT_NE(picture(), still);
    ImGui::GetDrawData()->DisplaySize.x -= 1;
    ImGui::GetDrawData()->FramebufferScale = ImVec2(2, 2);
    EXPECT_NE(picture(), still);
}

void move(FramePacer& pacer) {
    pointer_moved(pacer, false);
}
void drag(FramePacer& pacer) {
    pointer_moved(pacer, true);
}

// One step of the event loop: an event (or none), then a frame built with this picture.
struct Step {
    void (*event)(FramePacer&);
    std::uint64_t picture;
    bool drawn;
};

// Builds frames as the event loop does after each step's event, each with the step's
// picture; the first frame built tells whether that picture was drawn.
void expect_steps(const std::vector<Step>& steps) {
    FramePacer pacer;
    screen_lost(pacer);  // the loop's start
    int number = 0;
    for (const Step& step : steps) {
        ++number;
        if (step.event) step.event(pacer);
        ASSERT_TRUE(wants_frame(pacer)) << "step " << number;
        EXPECT_EQ(frame_built(pacer, step.picture), step.drawn) << "step " << number;
        int frames = 1;
        while (wants_frame(pacer)) {
            EXPECT_FALSE(frame_built(pacer, step.picture)) << "step " << number;
            ASSERT_LE(++frames, settle_frames + 1) << "step " << number;
        }
    }
}

TEST(FramePacer, DrawsOnlyAChangedPictureOrOneTheScreenLost) {
    expect_steps({
        {nullptr, 1, true},  // the first frame
        {move, 1, false},    // the same picture: no render, no swap
        {input_arrived, 1, false},
        {move, 2, true},           // a hover changed it
        {input_arrived, 1, true},  // and back
        {screen_lost, 1, true},    // exposed: drawn again although equal
        {move, 1, false},
        {screen_lost, 1, true},  // resized
        {woke_up, 3, true},      // the caret blinked
        {woke_up, 3, false},
    });
}

// Builds frames until the loop wants no more, the picture changing by `step` from frame to
// frame; returns how many.
int build_until_settled(FramePacer& pacer, std::uint64_t picture, std::uint64_t step = 0) {
    int built = 0;
    for (; wants_frame(pacer); picture += step) {
        frame_built(pacer, picture);
        ++built;
    }
    return built;
}

TEST(FramePacer, BuildsSettleFramesThenGoesOnWhileThePictureOrCursorChanges) {
    FramePacer pacer;
    EXPECT_FALSE(wants_frame(pacer));
    input_arrived(pacer);
    move(pacer);  // never fewer frames than an earlier event asked for
    EXPECT_EQ(build_until_settled(pacer, 7), settle_frames);
    move(pacer);
    EXPECT_EQ(build_until_settled(pacer, 7), pointer_settle_frames);
    drag(pacer);
    EXPECT_EQ(build_until_settled(pacer, 7), drag_settle_frames);
    // A picture that changes in the last settle frame: one more shows it settled.
    drag(pacer);
    frame_built(pacer, 7);
    frame_built(pacer, 8);
    EXPECT_EQ(build_until_settled(pacer, 8), 1);
    // A new cursor shape is set when the next frame begins: one more frame.
    move(pacer);
    EXPECT_FALSE(frame_built(pacer, 8, ImGuiMouseCursor_ResizeEW));
    ASSERT_TRUE(wants_frame(pacer));
    EXPECT_FALSE(frame_built(pacer, 8, ImGuiMouseCursor_ResizeEW));
    EXPECT_FALSE(wants_frame(pacer));
    // A picture that never settles stops after the limit.
    input_arrived(pacer);
    EXPECT_EQ(build_until_settled(pacer, 100, 1), settle_frames + max_extra_frames);

    // Minimised: nothing is built until the next event.
    input_arrived(pacer);
    window_hidden(pacer);
    EXPECT_FALSE(wants_frame(pacer));
    EXPECT_EQ(pacer.events, 8u);
}

TEST(FramePacer, CountsEventsAndFramesBuiltAndDrawn) {
    FramePacer pacer;
    screen_lost(pacer);
    build_until_settled(pacer, 1);
    for (int i = 0; i < 10; ++i) {
        move(pacer);
        build_until_settled(pacer, 1);
    }
    EXPECT_EQ(pacer.events, 11u);
    EXPECT_EQ(pacer.built, 3u + 10u * pointer_settle_frames);
    EXPECT_EQ(pacer.drawn, 1u);
}

TEST(CaretBlink, WaitsUntilTheCaretShowsOrHides) {
    struct Case {
        float anim;
        double seconds;  // without the margin
    };
    const Case cases[] = {
        {-0.3f, 1.1},  // right after a key: shown for 0.3 s more, then 0.8 s
        {0.0f, 0.8},  {0.5f, 0.3},   {0.8f, 0.0},  // shown until 0.8
        {0.9f, 0.3},  {1.19f, 0.01},               // hidden until 1.2
        {1.2f, 0.8},  {2.5f, 0.7},   {3.3f, 0.3},  // the next periods
    };
    for (const Case& c : cases) {
        const double wait = seconds_to_caret_change(c.anim);
        EXPECT_GT(wait, c.seconds) << c.anim;
        EXPECT_NEAR(wait, c.seconds, 0.02) << c.anim;
    }
}

TEST_F(PictureHash, CaretWaitOnlyWhileATextFieldHasFocus) {
    ui.frames(state, 2);
    EXPECT_FALSE(caret_wait_seconds());
    ui.click(state, "##gold", "##edit_panel");
    ui.frames(state, 2);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    const std::optional<double> wait = caret_wait_seconds();
    ASSERT_TRUE(wait);
    EXPECT_GT(*wait, 0.0);
    EXPECT_LE(*wait, 1.2);
    ImGui::GetIO().ConfigInputTextCursorBlink = false;
    EXPECT_FALSE(caret_wait_seconds());
}

}  // namespace
}  // namespace qm::test
