// Throughput of the save-file core on the demo saves and on two generated ~3 MB saves,
// against memcpy of the same bytes as the physical floor. Every figure is in bytes of the
// save file per second, so the rows compare directly. Then Load and render (what Load and
// WRITE do before the disk) on saves of long and of short lines from 1 to 300 MB, each beside
// memcpy of its bytes ("sized/..."; --benchmark_filter=sized runs these alone).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/change_set.h"
#include "core/save_document.h"
#include "core/save_model.h"
#include "os/memory.h"

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    fs::path path;
    std::string bytes;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A demo save grown to `size` bytes by a section of a few long lines (typical of big blobs).
std::string with_long_lines(std::string text, std::size_t size = 3'000'000) {
    text += "[Journal]\r\n";
    const std::string blob(16000, 'A');
    for (int key = 0; text.size() < size; ++key)
        text += std::to_string(key) + "=\"" + blob + "\"\r\n";
    return text;
}

// A demo save grown to `size` bytes by very many short lines (the worst case per byte).
std::string with_short_lines(std::string text, std::size_t size = 3'000'000) {
    text += "[Log]\r\n";
    for (int key = 0; text.size() < size; ++key)
        text += std::to_string(key) + "=\"0A0B0C0D0E0F\"\r\n";
    return text;
}

qm::ChangeSet whole_team_edit(std::size_t characters) {
    qm::ChangeSet changes;
    changes.gold = qm::AmountEdit{qm::AmountEdit::Mode::add, 1000};
    for (std::size_t i = 0; i < characters; ++i) {
        auto& edit = changes.character_edits[i];
        edit.stat_edits = {{"HP", "+10"}, {"STR", "+5"}, {"MAG", "99"}, {"LCK", "-1"}};
        edit.level = qm::AmountEdit{qm::AmountEdit::Mode::add, 1};
        edit.exp = qm::AmountEdit{qm::AmountEdit::Mode::set, 0};
    }
    changes.item_additions.push_back({"Bench Item", 400, 5});
    return changes;
}

qm::SaveDocument must_parse(const Input& input) {
    auto doc = qm::parse_save_document(input.path, input.bytes);
    if (!doc) {
        std::fprintf(stderr, "%s: %s\n", input.name.c_str(), doc.error().c_str());
        std::exit(1);
    }
    return std::move(doc).value();
}

void set_bytes(benchmark::State& state, const Input& input) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.bytes.size()));
}

void bm_memcpy(benchmark::State& state, const Input* input) {
    std::string target(input->bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), input->bytes.data(), input->bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, *input);
}

void bm_load(benchmark::State& state, const Input* input) {
    for (auto _ : state) {
        auto doc = qm::load_save_document(input->path);
        benchmark::DoNotOptimize(doc.ok());
    }
    set_bytes(state, *input);
}

void bm_parse(benchmark::State& state, const Input* input) {
    for (auto _ : state) {
        auto doc = qm::parse_save_document(input->path, input->bytes);
        benchmark::DoNotOptimize(doc.ok());
    }
    set_bytes(state, *input);
}

void bm_build_roster(benchmark::State& state, const Input* input) {
    const qm::SaveDocument doc = must_parse(*input);
    for (auto _ : state) {
        auto roster = qm::build_roster(doc);
        benchmark::DoNotOptimize(roster.rows.data());
    }
    set_bytes(state, *input);
}

void bm_apply(benchmark::State& state, const Input* input) {
    qm::SaveDocument doc = must_parse(*input);
    const auto changes = whole_team_edit(qm::count_keys(doc, "Characters"));
    for (auto _ : state) {
        doc.overrides.clear();  // a fresh document each round, without copying the text
        auto lines = qm::apply_change_set(changes, doc);
        benchmark::DoNotOptimize(lines.ok());
    }
    set_bytes(state, *input);
}

void bm_render(benchmark::State& state, const Input* input) {
    qm::SaveDocument doc = must_parse(*input);
    const auto lines =
        qm::apply_change_set(whole_team_edit(qm::count_keys(doc, "Characters")), doc);
    if (!lines.ok()) state.SkipWithError(lines.error().c_str());
    for (auto _ : state) {
        auto out = qm::render(doc);
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state, *input);
}

// What one write does before the disk: load, apply the whole-team edit, render.
void bm_write_path(benchmark::State& state, const Input* input) {
    const auto changes = whole_team_edit(31);
    for (auto _ : state) {
        auto doc = qm::load_save_document(input->path);
        auto lines = qm::apply_change_set(changes, *doc);
        auto out = qm::render(*doc);
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state, *input);
}

// The sized saves: made when first asked for, one at a time (a 300 MB save is not kept in
// memory beside the next), in the scratch folder.
fs::path scratch_folder;

struct Sized {
    bool long_lines = true;
    std::size_t megabytes = 0;
};

const Input& sized_input(Sized sized) {
    static Input current;
    const std::string name = std::string(sized.long_lines ? "long" : "short") + "-" +
                             std::to_string(sized.megabytes) + "MB";
    if (current.name == name) return current;
    if (!current.path.empty()) fs::remove(current.path);
    current = Input{};
    const std::string base = read_all(fs::path(QUILLMERE_SOURCE_DIR) / "examples/saves/Save1.ini");
    const std::size_t size = sized.megabytes * 1'000'000;
    std::string text =
        sized.long_lines ? with_long_lines(base, size) : with_short_lines(base, size);
    const fs::path path = scratch_folder / (name + ".ini");
    std::ofstream(path, std::ios::binary) << text;
    current = Input{name, path, std::move(text)};
    return current;
}

// Page faults of this process so far: fresh memory costs one per page touched, which is
// what separates a buffer allocated anew from one used again.
std::int64_t page_faults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Runs `bench` with the page faults per round as a counter.
template <class Bench>
void with_faults(benchmark::State& state, Bench&& bench) {
    const std::int64_t before = page_faults();
    bench();
    state.counters["faults"] = benchmark::Counter(static_cast<double>(page_faults() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void sized_memcpy(benchmark::State& state, Sized sized) {
    const Input& input = sized_input(sized);
    with_faults(state, [&] { bm_memcpy(state, &input); });
}

// memcpy into memory allocated for it each round: the floor for anything that makes new
// bytes of this size, a load among them, with the system's cost of fresh pages.
void sized_memcpy_fresh(benchmark::State& state, Sized sized) {
    const Input& input = sized_input(sized);
    with_faults(state, [&] {
        for (auto _ : state) {
            const std::unique_ptr<char[]> target(new char[input.bytes.size()]);
            std::memcpy(target.get(), input.bytes.data(), input.bytes.size());
            benchmark::DoNotOptimize(target.get());
            benchmark::ClobberMemory();
        }
    });
    set_bytes(state, input);
}

// Load as the window does it, then the whole file rendered with one value changed the way
// WRITE renders it: the pieces of render_to, which WRITE hands to the temporary file, here
// appended to a buffer made before the rounds, as the reference memcpy's target is. Each
// round's document is freed before the next load, as a load after WRITE frees the one
// before; one load before the rounds stands for the first load of the session, whose fresh
// memory sized/load_fresh measures.
void sized_load_render(benchmark::State& state, Sized sized) {
    const Input& input = sized_input(sized);
    std::string out(input.bytes.size() + 64, '\0');
    out.clear();
    (void)qm::load_save_document(input.path);
    with_faults(state, [&] {
        for (auto _ : state) {
            auto doc = qm::load_save_document(input.path);
            if (!doc) state.SkipWithError(doc.error().c_str());
            qm::set_override(*doc, "Game Data", "0", "00");
            out.clear();
            qm::render_to(*doc, [&](std::string_view piece) { out.append(piece); });
            benchmark::DoNotOptimize(out.data());
        }
    });
    set_bytes(state, input);
}

// The same with render(): a new string each round, which asks the system for fresh memory
// of the file's size every time (nothing in the program renders this way; tests do).
void sized_load_render_new(benchmark::State& state, Sized sized) {
    const Input& input = sized_input(sized);
    with_faults(state, [&] {
        for (auto _ : state) {
            auto doc = qm::load_save_document(input.path);
            if (!doc) state.SkipWithError(doc.error().c_str());
            qm::set_override(*doc, "Game Data", "0", "00");
            auto out = qm::render(*doc);
            benchmark::DoNotOptimize(out.data());
        }
    });
    set_bytes(state, input);
}

void sized_load(benchmark::State& state, Sized sized) {
    const Input& input = sized_input(sized);
    with_faults(state, [&] { bm_load(state, &input); });
}

// A load into fresh memory each round, as the first load of a session: the buffer kept from
// the round before is freed first.
void sized_load_fresh(benchmark::State& state, Sized sized) {
    const Input& input = sized_input(sized);
    with_faults(state, [&] {
        for (auto _ : state) {
            qm::os::drop_kept_bytes();
            auto doc = qm::load_save_document(input.path);
            benchmark::DoNotOptimize(doc.ok());
        }
    });
    set_bytes(state, input);
}

// A copy into memory allocated for it each round the way the loader allocates its buffers
// (asking for large pages): the floor for a load on this system, fresh pages and all. On a
// virtual machine the first rounds after other work can cost many times the later ones while
// the system finds large pages; the plain memcpy above pays no fresh pages at all.
void sized_memcpy_fresh_large(benchmark::State& state, Sized sized) {
    const Input& input = sized_input(sized);
    with_faults(state, [&] {
        for (auto _ : state) {
            std::string target;
            qm::os::reserve_bytes(target, input.bytes.size());
            target.append(input.bytes);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    });
    set_bytes(state, input);
}

void register_sized() {
    for (const bool long_lines : {true, false}) {
        for (const std::size_t megabytes : {1, 10, 100, 300}) {
            const Sized sized{long_lines, megabytes};
            const std::string suffix =
                std::string(long_lines ? "/long/" : "/short/") + std::to_string(megabytes) + "MB";
            benchmark::RegisterBenchmark(("sized/memcpy" + suffix).c_str(), sized_memcpy, sized)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sized/memcpy_fresh" + suffix).c_str(),
                                         sized_memcpy_fresh, sized)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sized/memcpy_fresh_large" + suffix).c_str(),
                                         sized_memcpy_fresh_large, sized)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sized/load" + suffix).c_str(), sized_load, sized)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sized/load_fresh" + suffix).c_str(), sized_load_fresh,
                                         sized)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sized/load_render" + suffix).c_str(), sized_load_render,
                                         sized)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sized/load_render_new" + suffix).c_str(),
                                         sized_load_render_new, sized)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const fs::path demo = fs::path(QUILLMERE_SOURCE_DIR) / "examples" / "saves";
    const fs::path scratch =
        fs::temp_directory_path() / ("quillmere-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    scratch_folder = scratch;
    std::vector<Input> inputs;
    for (const char* name : {"Save1.ini", "Save2.ini", "battlesave.ini"})
        inputs.push_back({name, demo / name, read_all(demo / name)});
    const std::string base = read_all(demo / "Save1.ini");
    for (auto [name, text] : {std::pair{"3MB-long-lines", with_long_lines(base)},
                              std::pair{"3MB-short-lines", with_short_lines(base)}}) {
        const fs::path path = scratch / (std::string(name) + ".ini");
        std::ofstream(path, std::ios::binary) << text;
        inputs.push_back({name, path, text});
    }

    using Fn = void (*)(benchmark::State&, const Input*);
    const std::pair<const char*, Fn> cases[] = {{"memcpy", bm_memcpy},
                                                {"load", bm_load},
                                                {"parse", bm_parse},
                                                {"build_roster", bm_build_roster},
                                                {"apply_whole_team", bm_apply},
                                                {"render", bm_render},
                                                {"load_apply_render", bm_write_path}};
    for (const Input& input : inputs)
        for (const auto& [what, fn] : cases)
            benchmark::RegisterBenchmark((std::string(what) + "/" + input.name).c_str(), fn,
                                         &input);
    register_sized();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(scratch);
    return 0;
}
