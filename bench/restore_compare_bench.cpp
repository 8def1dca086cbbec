// How long comparing a backup with the save folder takes (what the restore question and the
// backup manager's summary wait for), side by side with a plain read of the same files: the
// folder's saves and the backup's, each read whole once.
//
//   restore_compare_bench [saves] [megabytes] [runs]     default: 10 saves of 3 MB, 7 runs
//
// A folder of `saves` saves, each the demo save grown to `megabytes` MB (its storage value
// grown, so that the comparison decodes it whole), and a backup in which every save differs:
// gold, two characters, an item. The runs alternate between the two measurements, the file
// cache warm for both; it prints the median and the range of each, and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/change_set.h"
#include "core/restore_compare.h"
#include "grown_save.h"
#include "os/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The demo save with its storage value grown to about `size` bytes.
std::string grown_save(std::size_t size) {
    return qm::bench::with_storage_grown(
        qm::test::read_bytes(fs::path(QUILLMERE_SOURCE_DIR) / "examples" / "saves" / "Save1.ini"),
        size);
}

// The same save after a few edits, as an older backup would hold it.
std::string edited(const std::string& save) {
    qm::Result<qm::SaveDocument> doc = qm::parse_save_document("bench.ini", save);
    if (!doc) return save;
    qm::ChangeSet changes;
    changes.gold = qm::AmountEdit{qm::AmountEdit::Mode::add, 1234};
    qm::CharacterEdit edit;
    edit.level = qm::AmountEdit{qm::AmountEdit::Mode::add, 2};
    edit.stat_edits = {{"STR", "+3"}};
    changes.character_edits[0] = edit;
    changes.character_edits[3] = edit;
    changes.item_additions = {{"Bench Item", 400, 1}};
    if (!qm::apply_change_set(changes, *doc)) return save;
    return qm::render(*doc);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Spread {
    double median;
    double low;
    double high;
};
Spread spread(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int saves = argc > 1 ? std::atoi(argv[1]) : 10;
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 3.0;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    const qm::test::TempDir dir;
    const fs::path folder = dir / "saves";
    const fs::path backup = dir / "backups" / "20240105_134501_manual";
    const std::string save = grown_save(static_cast<std::size_t>(megabytes * 1024 * 1024));
    const std::string older = edited(save);
    std::vector<fs::path> files;
    for (int i = 1; i <= saves; ++i) {
        const std::string name = "Save" + std::to_string(i) + ".ini";
        files.push_back(dir.write(fs::path("saves") / name, save));
        files.push_back(dir.write(fs::path("backups") / backup.filename() / name, older));
    }

    std::size_t lines = 0;
    std::vector<double> reading;
    std::vector<double> comparing;
    for (int run = 0; run < runs; ++run) {
        // Which goes first alternates, so neither always finds the cache as the other left it.
        for (int turn = 0; turn < 2; ++turn) {
            const Clock::time_point start = Clock::now();
            if ((run + turn) % 2 == 0) {
                for (const fs::path& file : files) {
                    if (!qm::os::read_file(file)) return 1;
                }
                reading.push_back(seconds_since(start));
            } else {
                qm::Result<qm::RestoreComparison> compared =
                    qm::compare_restore(backup, folder, {});
                if (!compared) return 1;
                comparing.push_back(seconds_since(start));
                lines = 0;
                for (const qm::FileComparison& file : compared->files)
                    lines += file.difference.lines.size();
            }
        }
    }
    const Spread read = spread(reading);
    const Spread compare = spread(comparing);
    std::printf("%d saves of %.1f MB and their backup (%zu change lines), %d runs, in ms:\n", saves,
                megabytes, lines, runs);
    std::printf("  plain read of the %zu files    median %7.1f   (%.1f to %.1f)\n", files.size(),
                read.median * 1e3, read.low * 1e3, read.high * 1e3);
    std::printf("  comparison (compare_restore)  median %7.1f   (%.1f to %.1f)   %.1f x the read\n",
                compare.median * 1e3, compare.low * 1e3, compare.high * 1e3,
                compare.median / read.median);
    return 0;
}
