// Writes, backs up or restores for ever: the program that the kill tests start and kill at
// random moments. It prints "R" once it is ready, then one letter after each step that has
// landed; it never returns, and exits non-zero on any failure.
//
//   kill_writer save <target> <a.ini> <b.ini>
//       writes the saves A and B over the target in turn through the safe write ("b", "a").
//       The two saves must differ only in the value of [Storage] 1: each write is a real
//       one, the document of one save with the other's value as an override.
//   kill_writer backup <folder> <backups>
//       makes "manual" backups of the folder ("k").
//   kill_writer write <folder> <backups> <a.ini> <b.ini>
//       writes as WRITE does: a "before-write" backup of the folder, then the safe write of
//       B or A over <folder>/Save1.ini, in turn ("b", "a").
//   kill_writer restore <backups> <backup a> <backup b>
//       restores the two backups in turn, each after its "before-restore" backup ("a", "b").
//
// With --stop-on-signals first, it takes SIGTERM, SIGHUP and SIGINT as the program does
// (os/stop.h): the step under way ends whole or stops before its rename, then it prints "S"
// and exits 0.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "core/backups.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/write_with_backup.h"
#include "os/stop.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "kill_writer: %s\n", message.c_str());
    std::exit(2);
}

void report(const char* what) {
    std::fputs(what, stdout);
    std::fflush(stdout);
}

// After a stop request the writer ends, whether the step under way landed or stopped.
void stop_when_asked() {
    if (!qm::os::stop_requested()) return;
    report("S");
    std::exit(0);
}

void check(const qm::Status& status) {
    if (!status) {
        stop_when_asked();
        die(status.error());
    }
}

template <class T>
T checked(qm::Result<T> result) {
    if (!result) {
        stop_when_asked();
        die(result.error());
    }
    return std::move(result).value();
}

// The documents that write A and write B: each save's document with the other's value.
std::pair<qm::SaveDocument, qm::SaveDocument> writes_of(const fs::path& a_path,
                                                        const fs::path& b_path) {
    const qm::SaveDocument a = checked(qm::load_save_document(a_path));
    const qm::SaveDocument b = checked(qm::load_save_document(b_path));
    const auto a_value = qm::parsed_value(a, "Storage", "1");
    const auto b_value = qm::parsed_value(b, "Storage", "1");
    if (!a_value || !b_value) die("no [Storage] 1 in the saves");
    qm::SaveDocument to_a = b;
    qm::set_override(to_a, "Storage", "1", *a_value);
    qm::SaveDocument to_b = a;
    qm::set_override(to_b, "Storage", "1", *b_value);
    if (qm::render(to_a) != qm::document_text(a) || qm::render(to_b) != qm::document_text(b)) {
        die("the saves differ in more than [Storage] 1");
    }
    return {std::move(to_a), std::move(to_b)};
}

[[noreturn]] void save_loop(const fs::path& target, const fs::path& a, const fs::path& b,
                            const fs::path* folder, const fs::path* backups) {
    const auto [to_a, to_b] = writes_of(a, b);
    report("R");
    for (;;) {
        for (const auto& [doc, landed] : {std::pair{&to_b, "b"}, std::pair{&to_a, "a"}}) {
            if (folder) {
                checked(qm::write_with_backup(*doc, target, *backups, true));
            } else {
                check(qm::safe_write(*doc, target, true));
            }
            report(landed);
            stop_when_asked();
        }
    }
}

[[noreturn]] void backup_loop(const fs::path& folder, const fs::path& backups) {
    report("R");
    for (;;) {
        checked(qm::create_backup(folder, backups, "manual"));
        report("k");
        stop_when_asked();
    }
}

[[noreturn]] void restore_loop(const fs::path& backups, const fs::path& a, const fs::path& b) {
    report("R");
    for (;;) {
        for (const auto& [backup, landed] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
            const qm::RestoreResult restored = checked(qm::restore_backup(*backup, backups, "."));
            if (!restored.not_restored.empty()) {
                stop_when_asked();
                die(qm::restore_shortfall(restored));
            }
            report(landed);
            stop_when_asked();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--stop-on-signals") {
        qm::os::watch_stop_signals({});
        --argc;
        ++argv;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "save" && argc == 5) save_loop(argv[2], argv[3], argv[4], nullptr, nullptr);
    if (mode == "backup" && argc == 4) backup_loop(argv[2], argv[3]);
    if (mode == "write" && argc == 6) {
        const fs::path folder = argv[2], backups = argv[3];
        save_loop(folder / "Save1.ini", argv[4], argv[5], &folder, &backups);
    }
    if (mode == "restore" && argc == 5) restore_loop(argv[2], argv[3], argv[4]);
    die("usage: kill_writer save <target> <a> <b> | backup <folder> <backups> | "
        "write <folder> <backups> <a> <b> | restore <backups> <backup a> <backup b>");
}
