// CPU time of one frame of the real frame function (layout and draw lists, no GPU) with the
// 31-character demo save loaded, and of the same frame with every row selected.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "main/frame.h"
#include "main/initial_state.h"
#include "main/load_flow.h"
#include "main/roster.h"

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

}  // namespace

BENCHMARK_MAIN();
