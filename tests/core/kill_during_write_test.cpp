// A writer killed at any moment leaves every save and every backup whole. The kill_writer
// program writes, backs up or restores for ever, reporting each step that has landed, and is
// killed with SIGKILL after a random delay.
//
// - Writes: it writes two large saves A and B over one target in turn; the target must then
//   hold the last reported save or the one being written after it, never a mix, and the next
//   write must succeed over whatever temporary file the killed writer left behind.
// - Backups: "Back up now", WRITE's before-write backup and a restore's before-restore
//   backup; after every kill every .ini in every backup folder equals its source byte for
//   byte (the saved file, or for the one being written or restored, one of its two
//   versions), and the save folder holds whole saves only.
//
// QUILLMERE_KILL_RUNS sets the number of kills of each test (20 by default; ./fuzz.sh asks
// for 200), QUILLMERE_KILL_SEED the random seed (printed, so a failure can be repeated).
#ifdef QUILLMERE_KILL_WRITER  // the writer is built on POSIX systems only
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "core/backups.h"
#include "core/leftovers.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr std::size_t storage_entries = 125'000;  // 1.5 MB of record stream, 3 MB of hex

unsigned long env_number(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

std::string big_save(double slot_value, std::size_t entries = storage_entries) {
    test::SaveSpec shape;
    shape.storage = test::Records().repeat(slot_value, entries);
    return test::save_text(shape);
}

// The kill test's runs and random delays, with the seed printed.
struct KillPlan {
    unsigned long runs = env_number("QUILLMERE_KILL_RUNS", 20);
    unsigned long seed = env_number("QUILLMERE_KILL_SEED", std::random_device{}());
    std::mt19937_64 random{seed};
    KillPlan() { std::printf("kills: %lu, seed: %lu\n", runs, seed); }
    // Kills land anywhere in the first three steps or so of one `step` time.
    microseconds delay(microseconds step) {
        return microseconds(
            std::uniform_int_distribution<long>(0, 3 * step.count() + 1000)(random));
    }
};

template <class F>
microseconds time_of(F&& step) {
    const auto started = steady_clock::now();
    step();
    return duration_cast<microseconds>(steady_clock::now() - started);
}

// Starts the writer, waits until it is ready (and, when asked, for its first landed step),
// sleeps, kills it; returns every report it made.
std::string run_and_kill(const std::vector<std::string>& args, const fs::path& log,
                         microseconds delay, bool wait_for_first) {
    std::vector<std::string> argv = {QUILLMERE_KILL_WRITER};
    argv.insert(argv.end(), args.begin(), args.end());
    test::Spawned writer(argv, log);
    EXPECT_TRUE(writer.started());
    EXPECT_EQ(writer.read_byte(), 'R') << test::read_bytes(log);
    std::string reports;
    // The first kill comes only after a step has landed: proof that the writer works.
    if (wait_for_first) {
        reports += writer.read_byte();
        EXPECT_NE(reports, std::string(1, '\0')) << test::read_bytes(log);
    }
    std::this_thread::sleep_for(delay);
    const int status = writer.kill(reports);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped on its own: " << test::read_bytes(log);
    return reports;
}

TEST(KillDuringWrite, TargetIsAlwaysWholeAOrWholeB) {
    KillPlan plan;
    test::TempDir dir;
    const std::string a = big_save(0.0);
    const std::string b = big_save(321.0);
    ASSERT_GT(a.size(), 3'000'000u);
    ASSERT_EQ(a.size(), b.size());
    const auto a_path = dir.write("a.ini", a);
    const auto b_path = dir.write("b.ini", b);
    const auto target = dir.write("Save1.ini", a);
    const auto temp = temp_path_for(target);
    const auto log = dir.path() / "writer.log";

    // The next write after a kill: A again, as a real write with an override.
    SaveDocument to_a = test::parsed(b);
    set_override(to_a, "Storage", "1", *parsed_value(test::parsed(a), "Storage", "1"));
    ASSERT_EQ(render(to_a), a);

    const microseconds write_time =
        time_of([&] { ASSERT_TRUE(safe_write(to_a, target, true).ok()); });
    std::printf("one write: %ld us\n", static_cast<long>(write_time.count()));

    unsigned long saw_a = 0, saw_b = 0, stale_temp = 0, landed = 0;
    for (unsigned long run = 0; run < plan.runs; ++run) {
        SCOPED_TRACE("kill " + std::to_string(run + 1) + ", seed " + std::to_string(plan.seed));
        const std::string reports =
            run_and_kill({"save", target.string(), a_path.string(), b_path.string()}, log,
                         plan.delay(write_time), run == 0);
        ASSERT_FALSE(HasFailure());
        landed += reports.size();

        // The target starts as A and the writer writes B first: the last landed write, or
        // the one after it whose rename was done but not yet reported.
        const bool last_was_b = !reports.empty() && reports.back() == 'b';
        const std::string& last = last_was_b ? b : a;
        const std::string& next = last_was_b ? a : b;
        const std::string now = test::read_bytes(target);
        ASSERT_TRUE(now == last || now == next)
            << "the target holds " << now.size() << " bytes that are neither A nor B";
        (now == a ? saw_a : saw_b) += 1;
        if (fs::exists(temp)) ++stale_temp;

        ASSERT_TRUE(safe_write(to_a, target, true).ok()) << "the write after a kill failed";
        ASSERT_EQ(test::read_bytes(target), a);
        ASSERT_FALSE(fs::exists(temp));
    }
    std::printf(
        "%lu writes landed; target held A %lu times, B %lu times; a stale temporary "
        "file %lu times\n",
        landed, saw_a, saw_b, stale_temp);
    if (plan.runs > 0) {
        EXPECT_GT(landed, 0u);
    }
}

// What every file may hold after a kill: the saves of the folder, with the versions each
// one may have had.
using Versions = std::map<std::string, std::vector<const std::string*>>;

// Every .ini in every backup is a whole copy of its source, source.txt names the folder, and
// nothing else is there but an unfinished part file. Returns the number of files compared.
std::size_t expect_whole_backups(const fs::path& backups, const Versions& versions,
                                 const fs::path& folder) {
    std::size_t compared = 0;
    if (!fs::exists(backups)) return 0;
    for (const auto& backup : fs::directory_iterator(backups)) {
        for (const auto& entry : fs::directory_iterator(backup.path())) {
            const std::string name = entry.path().filename().string();
            const std::string bytes = test::read_bytes(entry.path());
            ++compared;
            if (name == "source.txt") {
                EXPECT_EQ(bytes, path_text(folder)) << backup.path();
            } else if (versions.count(name)) {
                const auto& allowed = versions.at(name);
                EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                                        [&](const std::string* v) { return *v == bytes; }))
                    << name << " in " << backup.path() << " holds " << bytes.size()
                    << " bytes that are no version of its source";
            } else {
                --compared;
                EXPECT_EQ(name, "copying.tmp") << "unexpected file in " << backup.path();
            }
        }
    }
    return compared;
}

// The save folder holds whole saves; a temporary file of a killed write may stay.
void expect_whole_saves(const fs::path& folder, const Versions& versions) {
    for (const auto& [name, allowed] : versions) {
        const std::string bytes = test::read_bytes(folder / name);
        EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                                [&](const std::string* v) { return *v == bytes; }))
            << name << " in the save folder is no whole version";
    }
}

TEST(KillDuringBackup, EveryIniInEveryBackupEqualsItsSource) {
    KillPlan plan;
    test::TempDir dir;
    const std::string a = big_save(0.0);
    const std::string b = big_save(321.0);
    const std::string second = big_save(7.0, storage_entries / 2);
    const std::string battle = big_save(9.0, storage_entries / 4);
    const fs::path folder = dir.path() / "saves";
    const fs::path backups = dir.path() / "backups";
    const auto a_path = dir.write("a.ini", a);
    const auto b_path = dir.write("b.ini", b);
    dir.write("saves/Save1.ini", a);
    dir.write("saves/SAVE2.INI", second);
    dir.write("saves/battlesave.ini", battle);
    dir.write("saves/notes.txt", "not a save");
    // The two backups the restores put back in turn.
    for (const auto& [name, bytes] : {std::pair{"kept-a", &a}, std::pair{"kept-b", &b}}) {
        dir.write(fs::path(name) / "Save1.ini", *bytes);
        dir.write(fs::path(name) / "SAVE2.INI", second);
        dir.write(fs::path(name) / "battlesave.ini", battle);
        dir.write(fs::path(name) / "source.txt", path_text(folder));
    }
    const Versions saved = {
        {"Save1.ini", {&a}}, {"SAVE2.INI", {&second}}, {"battlesave.ini", {&battle}}};
    Versions changing = saved;
    changing["Save1.ini"] = {&a, &b};
    const auto log = dir.path() / "writer.log";

    // A restore is the longest step: a backup, then a copy of each save.
    const microseconds restore_time = time_of([&] {
        ASSERT_TRUE(restore_backup(dir.path() / "kept-a", dir.path() / "timing", folder).ok());
    });
    std::printf("one restore: %ld us\n", static_cast<long>(restore_time.count()));

    struct Mode {
        const char* name;
        std::vector<std::string> args;
        const Versions* versions;
    };
    const Mode modes[] = {
        {"Back up now", {"backup", folder.string(), backups.string()}, &saved},
        {"WRITE's before-write backup",
         {"write", folder.string(), backups.string(), a_path.string(), b_path.string()},
         &changing},
        {"restore's before-restore backup",
         {"restore", backups.string(), (dir.path() / "kept-a").string(),
          (dir.path() / "kept-b").string()},
         &changing},
    };
    std::map<std::string, unsigned long> kills;
    std::size_t landed = 0, compared = 0, backups_seen = 0;
    for (unsigned long run = 0; run < plan.runs; ++run) {
        const Mode& mode = modes[run % std::size(modes)];
        SCOPED_TRACE(std::string(mode.name) + ", kill " + std::to_string(run + 1) + ", seed " +
                     std::to_string(plan.seed));
        dir.write("saves/Save1.ini", a);  // a killed write or restore may have left B
        landed +=
            run_and_kill(mode.args, log, plan.delay(restore_time), run < std::size(modes)).size();
        ASSERT_FALSE(HasFailure());
        ++kills[mode.name];

        if (fs::exists(backups)) backups_seen += std::distance(fs::directory_iterator(backups), {});
        compared += expect_whole_backups(backups, *mode.versions, folder);
        expect_whole_saves(folder, *mode.versions);
        ASSERT_FALSE(HasFailure());
        fs::remove_all(backups);
    }
    for (const auto& [name, count] : kills) std::printf("%s: %lu kills\n", name.c_str(), count);
    std::printf(
        "%zu steps landed; %zu backups checked, %zu files in them compared with their "
        "sources\n",
        landed, backups_seen, compared);
    if (plan.runs >= std::size(modes)) {
        EXPECT_GT(compared, 0u);
    }
}

// Logout (SIGTERM), a closed terminal (SIGHUP) and Ctrl-C (SIGINT) are not SIGKILL: the
// writer, taking them as the program does, ends the step under way whole or stops it before
// its rename, and exits. Nothing is left for the next start to clean up: no temporary file in
// the save folder, no part file or half-made backup in the backup folder.
TEST(KillDuringWrite, StopSignalsEndTheWorkWholeAndLeaveNothingBehind) {
    KillPlan plan;
    test::TempDir dir;
    const std::string a = big_save(0.0);
    const std::string b = big_save(321.0);
    const std::string second = big_save(7.0, storage_entries / 2);
    const fs::path folder = dir.path() / "saves";
    const fs::path backups = dir.path() / "backups";
    const auto a_path = dir.write("a.ini", a);
    const auto b_path = dir.write("b.ini", b);
    for (const auto& [name, bytes] : {std::pair{"kept-a", &a}, std::pair{"kept-b", &b}}) {
        dir.write(fs::path(name) / "Save1.ini", *bytes);
        dir.write(fs::path(name) / "Save2.ini", second);
        dir.write(fs::path(name) / "source.txt", path_text(folder));
    }
    Versions changing = {{"Save1.ini", {&a, &b}}, {"Save2.ini", {&second}}};
    const auto log = dir.path() / "writer.log";
    dir.write("saves/Save1.ini", a);
    dir.write("saves/Save2.ini", second);
    const microseconds restore_time = time_of([&] {
        ASSERT_TRUE(restore_backup(dir.path() / "kept-a", dir.path() / "timing", folder).ok());
    });

    struct Mode {
        const char* name;
        std::vector<std::string> args;
    };
    const Mode modes[] = {
        {"write", {"write", folder.string(), backups.string(), a_path.string(), b_path.string()}},
        {"back up now", {"backup", folder.string(), backups.string()}},
        {"restore",
         {"restore", backups.string(), (dir.path() / "kept-a").string(),
          (dir.path() / "kept-b").string()}},
    };
    const std::pair<int, const char*> signals[] = {
        {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    std::size_t landed = 0, compared = 0, backups_seen = 0;
    for (unsigned long run = 0; run < plan.runs; ++run) {
        const Mode& mode = modes[run % std::size(modes)];
        const auto [signal, signal_name] = signals[(run / std::size(modes)) % std::size(signals)];
        SCOPED_TRACE(std::string(mode.name) + ", " + signal_name + ", run " +
                     std::to_string(run + 1) + ", seed " + std::to_string(plan.seed));
        std::vector<std::string> argv = {QUILLMERE_KILL_WRITER, "--stop-on-signals"};
        argv.insert(argv.end(), mode.args.begin(), mode.args.end());
        std::string reports;
        {
            test::Spawned writer(argv, log);
            ASSERT_TRUE(writer.started());
            ASSERT_EQ(writer.read_byte(), 'R') << test::read_bytes(log);
            std::this_thread::sleep_for(plan.delay(restore_time));
            writer.signal(signal);
            // It ends by itself; only a hang reaches the timeout, and SIGKILL then.
            reports = writer.read_rest();
            const int status = writer.kill(reports);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the writer did not end on its own: " << test::read_bytes(log);
        }
        ASSERT_TRUE(reports.ends_with("S")) << reports << test::read_bytes(log);
        landed += reports.size() - 1;

        expect_whole_saves(folder, changing);
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp"))
                << "left in the save folder: " << entry.path();
        }
        if (fs::exists(backups)) {
            for (const auto& backup : fs::directory_iterator(backups)) {
                ++backups_seen;
                EXPECT_TRUE(fs::exists(backup.path() / "source.txt"))
                    << "a half-made backup: " << backup.path();
                EXPECT_FALSE(fs::exists(backup.path() / "copying.tmp")) << backup.path();
            }
        }
        compared += expect_whole_backups(backups, changing, folder);
        EXPECT_TRUE(remove_leftovers(folder, backups).empty());
        ASSERT_FALSE(HasFailure());
        fs::remove_all(backups);
    }
    std::printf(
        "%lu stop signals; %zu steps landed; %zu backups checked, %zu files in them "
        "compared with their sources\n",
        plan.runs, landed, backups_seen, compared);
}

}  // namespace
}  // namespace qm
#endif
