// Touch on a Steam Deck's screen, which reaches the program as a mouse: at the Deck's scale
// the step buttons are made for a finger, scrollbars are wide enough to grab, and dragging a
// list scrolls it without choosing what the finger first landed on.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

#include "app/backups.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"
#include "ui/style.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

constexpr float deck_scale = 1.25f;

class Touch : public SaveFolderTest {
  protected:
    HeadlessUi ui{ImVec2(1280, 800)};

    void SetUp() override {
        ui::set_up_style(deck_scale);
        ImGui::GetIO().FontGlobalScale = deck_scale;
        ui.frames(state, 3);
    }
    void TearDown() override { ui::set_up_style(1.0f); }

    ImRect box(const char* label, const char* window) const {
        const ProbedItem* item = ui.find(label, window);
        return item ? ImRect(item->min, item->max) : ImRect();
    }
    // Drags the list up by `distance` from its middle: it scrolls at least half as far and no
    // row of it is chosen.
    void drag_list_up(ImGuiWindow* list, float distance) {
        ASSERT_TRUE(list);
        ASSERT_GT(list->ScrollMax.y, 0.0f);
        const ImVec2 from = list->InnerClipRect.GetCenter();
        ui.drag(state, from, ImVec2(from.x, from.y - distance));
        EXPECT_GT(list->Scroll.y, distance * 0.5f);
    }
    static ImGuiWindow* window_named(std::string_view prefix) {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).starts_with(prefix) && window->Active) return window;
        }
        return nullptr;
    }
};

TEST_F(Touch, StepButtonsAreMadeForAFingerAtTheDecksScale) {
    for (const char* field : {"gold", "STR", "EXP", "quantity"}) {
        SCOPED_TRACE(field);
        if (std::string(field) == "quantity") {
            state.item_catalogue = {{"Potion", 321}};
            ui.frames(state, 2);
        }
        const std::string name = std::string("##") + field;
        const ImRect minus = box(("\u2212" + name).c_str(), "##edit_panel");
        const ImRect plus = box(("+" + name).c_str(), "##edit_panel");
        const ImRect text = box(name.c_str(), "##edit_panel");
        EXPECT_GE(minus.GetWidth(), 36.0f);
        EXPECT_GE(minus.GetHeight(), 36.0f);
        EXPECT_GE(plus.GetWidth(), 36.0f);
        EXPECT_GE(plus.GetHeight(), 36.0f);
        EXPECT_GE(plus.Min.x - minus.Max.x, 8.0f);
        EXPECT_GE(minus.Min.x - text.Max.x, 8.0f);
        EXPECT_EQ(text.GetHeight(), minus.GetHeight());  // the field as easy to touch
    }
    EXPECT_GE(ImGui::GetStyle().ScrollbarSize, 16.0f);
}

TEST_F(Touch, DraggingTheRosterScrollsItAndTicksNothing) {
    dir.write("saves/Save1.ini", save_with(31));
    load_source();
    ui.frames(state, 3);
    ImGuiWindow* rows = window_named("##central_panel/##roster");
    ASSERT_TRUE(rows);
    ASSERT_GT(rows->ScrollMax.y, 0.0f);
    const ImRect row = box("5", "##central_panel");
    const ImVec2 from = row.GetCenter();
    ui.drag(state, from, ImVec2(from.x, from.y - 150.0f));
    EXPECT_NEAR(rows->Scroll.y, 150.0f - 8.0f * deck_scale, 20.0f);
    EXPECT_TRUE(state.selected_indices.empty());
    // A tap still ticks the row under it.
    ui.click(state, "12", "##central_panel");
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{12});
}

TEST_F(Touch, DraggingTheBackupListScrollsIt) {
    for (int i = 0; i < 60; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "20240105_%06d_manual", i);
        dir.write(fs::path("backups") / name / "Save1.ini", "x");
    }
    open_backup_manager(state);
    ui.frames(state, 3);
    drag_list_up(window_named("Manage backups/##backup_list"), 120.0f);
    EXPECT_FALSE(state.selected_backup);
}

TEST_F(Touch, DraggingALongDropDownScrollsItAndChoosesNothing) {
    for (int i = 0; i < 60; ++i) {
        const std::string name = "Item " + std::to_string(100 + i);
        // Named in order, so the catalogue stays sorted by name.
        state.item_catalogue.push_back(CatalogueItem{name, static_cast<std::uint64_t>(320 + i)});
    }
    ui.frames(state, 2);
    ImGui::SetScrollY(HeadlessUi::window("##edit_panel"), 10000.0f);  // down to the items
    ui.frames(state, 2);
    ui.click(state, "##item_choice", "##edit_panel");
    ui.frames(state, 2);
    drag_list_up(window_named("##Combo"), 120.0f);
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(state.item_choice, "");
}

}  // namespace
}  // namespace qm::test
