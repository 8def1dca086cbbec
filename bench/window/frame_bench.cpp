// CPU time of one frame of the real frame function (layout and draw lists, no GPU) with the
// 31-character demo save loaded, of the same frame with every row selected, and with the
// backup manager open over a folder of many backups.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/backups.h"
#include "app/initial_state.h"
#include "app/load.h"
#include "app/roster.h"
#include "ui/frame.h"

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
    ImGui::NewFrame();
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
BENCHMARK_CAPTURE(BM_FrameWithRoster, rows31, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameWithRoster, rows31_selected, true)->Unit(benchmark::kMicrosecond);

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

}  // namespace

BENCHMARK_MAIN();
