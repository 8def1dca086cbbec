// CPU time of one frame of the real frame function (layout and draw lists, no GPU) with the
// 31-character demo save loaded, of the same frame with every row selected, with a roster of
// 100,000 characters, with the backup manager open over 10, 1,000 and 10,000 backups, and
// with the item drop-down open over 100, 100,000 and 1,000,000 entries and the save drop-down
// over 100 and 100,000.
// Each large case prints beside its small reference: the frame should cost the same.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "app/backups.h"
#include "app/initial_state.h"
#include "app/load.h"
#include "app/roster.h"
#include "ui/frame.h"
#include "diagnostics/item_probe.h"

namespace {

struct HeadlessImGui {
    HeadlessImGui() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1150, 780);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(); }
};

qm::AppState loaded_demo() {
    qm::Environment env;
    env.default_save_folder = [] { return std::filesystem::path("."); };
    qm::AppState state =
        qm::make_initial_state(QUILLMERE_SOURCE_DIR "/examples/saves", "/nonexistent/backups", env);
    state.selected_save = "battlesave.ini";
    qm::load_selected_save(state);
    return state;
}

void frame(qm::AppState& state) {
    qm::new_frame();
    qm::run_frame(state);
    ImGui::Render();
}

void BM_FrameWithRoster(benchmark::State& bench, bool select_all) {
    HeadlessImGui imgui;
    qm::AppState state = loaded_demo();
    if (state.roster_rows.size() != 31) bench.SkipWithError("the demo save did not load");
    if (select_all) qm::select_all_rows(state);
    for (int i = 0; i < 3; ++i) frame(state);
    for (auto _ : bench) frame(state);
    bench.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK_CAPTURE(BM_FrameWithRoster, rows31_selected, true)->Unit(benchmark::kMicrosecond);

// The demo's characters repeated to `count` rows: the table draws what a loaded save of that
// many characters shows.
void BM_FrameWithLargeRoster(benchmark::State& bench, std::size_t count) {
    HeadlessImGui imgui;
    qm::AppState state = loaded_demo();
    const std::vector<qm::RosterRow> demo = state.roster_rows;
    if (demo.empty()) bench.SkipWithError("the demo save did not load");
    while (state.roster_rows.size() < count) {
        state.roster_rows.push_back(demo[state.roster_rows.size() % demo.size()]);
    }
    for (int i = 0; i < 3; ++i) frame(state);
    for (auto _ : bench) frame(state);
    bench.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
// The reference for the large roster, printed right above it.
BENCHMARK_CAPTURE(BM_FrameWithRoster, rows31, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameWithLargeRoster, rows100000, 100000)->Unit(benchmark::kMicrosecond);

// A backup folder of `count` backups of three saves each, made once per size.
std::filesystem::path backup_folder(int count) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("quillmere_frame_bench_" + std::to_string(count));
    if (std::filesystem::exists(folder / "done")) return folder;
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "20240105_%06d_manual", i);
        std::filesystem::create_directories(folder / name);
        for (const char* file : {"Save1.ini", "Save2.ini", "battlesave.ini", "source.txt"}) {
            std::ofstream(folder / name / file) << "x";
        }
    }
    std::ofstream(folder / "done") << "";
    return folder;
}

void BM_FrameWithBackupManager(benchmark::State& bench, int count) {
    HeadlessImGui imgui;
    qm::AppState state = loaded_demo();
    state.backup_dir = backup_folder(count);
    qm::open_backup_manager(state);
    for (int i = 0; i < 3; ++i) frame(state);
    for (auto _ : bench) frame(state);
}
BENCHMARK_CAPTURE(BM_FrameWithBackupManager, backups10, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameWithBackupManager, backups1000, 1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameWithBackupManager, backups10000, 10000)->Unit(benchmark::kMicrosecond);

// Opens the drop-down `id` as a click would: the mouse moves onto its face, goes down in the
// next frame and up in the one after. The list stays open while the mouse rests there.
void open_drop_down(qm::AppState& state, std::string_view id) {
    ImVec2 centre(-1.0f, -1.0f);
    qm::set_item_probe([&](std::string_view label) {
        if (label != id) return;
        const ImGuiLastItemData& item = GImGui->LastItemData;
        centre = ImVec2((item.Rect.Min.x + item.Rect.Max.x) / 2,
                        (item.Rect.Min.y + item.Rect.Max.y) / 2);
    });
    frame(state);
    qm::set_item_probe({});
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = centre;
    frame(state);
    io.MouseDown[0] = true;
    frame(state);
    io.MouseDown[0] = false;
    for (int i = 0; i < 3; ++i) frame(state);
}

// Whether ImGui shows a popup now (the drop-down's list).
bool popup_open() {
    return GImGui->OpenPopupStack.Size > 0;
}

void BM_FrameWithItemList(benchmark::State& bench, int count) {
    HeadlessImGui imgui;
    qm::AppState state = loaded_demo();
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Bench item %07d", i);
        state.item_catalogue.push_back(qm::CatalogueItem{name, 320u + static_cast<unsigned>(i)});
    }
    state.item_choice = "Bench item 0000000";
    open_drop_down(state, "##item_choice");
    if (!popup_open()) bench.SkipWithError("the item drop-down did not open");
    for (auto _ : bench) frame(state);
    bench.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK_CAPTURE(BM_FrameWithItemList, items100, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameWithItemList, items100000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameWithItemList, items1000000, 1000000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithSaveList(benchmark::State& bench, int count) {
    HeadlessImGui imgui;
    qm::AppState state = loaded_demo();
    state.save_files.clear();
    for (int i = 1; i <= count; ++i)
        state.save_files.push_back("Save" + std::to_string(i) + ".ini");
    state.selected_save = state.save_files.front();
    open_drop_down(state, "##save");
    if (!popup_open()) bench.SkipWithError("the save drop-down did not open");
    for (auto _ : bench) frame(state);
    bench.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK_CAPTURE(BM_FrameWithSaveList, saves100, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameWithSaveList, saves100000, 100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
