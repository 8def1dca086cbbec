// Disk work as the editor does it: a safe write of a demo-sized save, a backup of a folder
// of saves, and the backup manager's per-frame listing. Runs in the system's temporary
// folder, or in QUILLMERE_BENCH_DIR when set (flush figures need a real disk).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/backups.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using qm::test::TempDir;
using qm::test::write_bytes;

// Where the benchmarks make their folders: QUILLMERE_BENCH_DIR when set (flush figures need a
// real disk), else the system's temporary folder.
fs::path bench_base() {
    const char* chosen = std::getenv("QUILLMERE_BENCH_DIR");
    return chosen ? fs::path(chosen) : fs::temp_directory_path();
}

// About 60 KB: a Game Data section, 40 characters with 1400-digit blobs, 100 storage slots.
std::string demo_save() {
    std::string text = "[Game Data]\r\n0=\"" + std::string(96, 'A') + "\"\r\n";
    const auto hex = [](std::size_t seed, std::size_t digits) {
        std::string out;
        for (std::size_t i = 0; i < digits; ++i)
            out += "0123456789ABCDEF"[(seed * 7 + i * 13) % 16];
        return out;
    };
    text += "[Characters]\r\n";
    for (std::size_t i = 0; i < 40; ++i) {
        text += std::to_string(i) + "=\"" + hex(i, 1400) + "\"\r\n";
    }
    text += "[Storage]\r\n";
    for (std::size_t i = 0; i < 100; ++i) text += std::to_string(i) + "=\"" + hex(i, 24) + "\"\r\n";
    return text;
}

void BM_SafeWrite(benchmark::State& state) {
    const bool flush = state.range(0) != 0;
    TempDir folder(bench_base());
    const std::string text = demo_save();
    write_bytes(folder.path() / "Save1.ini", text);
    qm::Result<qm::SaveDocument> doc = qm::load_save_document(folder.path() / "Save1.ini");
    if (!doc) throw std::runtime_error(doc.error());
    qm::set_override(*doc, "Game Data", "0", std::string(96, 'B'));
    qm::set_override(*doc, "Characters", "7", std::string(1400, 'C'));
    for (auto _ : state) {
        const qm::Status written =
            qm::safe_write(*doc, folder.path() / "Save2.ini", true, qm::SafeWriteOptions{flush});
        if (!written) state.SkipWithError(written.error().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes" + (flush ? ", flushed" : ", no flush"));
}
BENCHMARK(BM_SafeWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_CreateBackupOfTenSaves(benchmark::State& state) {
    TempDir folder(bench_base());
    const fs::path saves = folder.path() / "saves";
    const fs::path backups = folder.path() / "backups";
    fs::create_directories(saves);
    const std::string text = demo_save();
    for (int i = 1; i <= 10; ++i) write_bytes(saves / ("Save" + std::to_string(i) + ".ini"), text);
    for (auto _ : state) {
        const qm::Result<fs::path> made = qm::create_backup(saves, backups, "manual");
        if (!made) state.SkipWithError(made.error().c_str());
        state.PauseTiming();
        fs::remove_all(backups);  // keeps the disk use flat
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateBackupOfTenSaves)->Unit(benchmark::kMillisecond);

void BM_ListAndCountThousandBackups(benchmark::State& state) {
    TempDir folder(bench_base());
    const fs::path backups = folder.path() / "backups";
    for (int i = 0; i < 1000; ++i) {
        const fs::path backup = backups / ("20240105_" + std::to_string(100000 + i) + "_manual");
        fs::create_directories(backup);
        for (const char* name : {"Save1.ini", "Save2.ini", "battlesave.ini", "source.txt"}) {
            write_bytes(backup / name, "x");
        }
    }
    for (auto _ : state) {
        std::size_t saves = 0;
        const std::vector<fs::path> listed = qm::list_backups(backups);
        for (const fs::path& backup : listed) saves += qm::count_backup_saves(backup);
        if (listed.size() != 1000 || saves != 3000) state.SkipWithError("wrong counts");
        benchmark::DoNotOptimize(saves);
    }
}
BENCHMARK(BM_ListAndCountThousandBackups)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
