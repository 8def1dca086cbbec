// A second Quillmere window, as far as writing goes: the lock test starts it beside its own
// writes.
//
//   rival_writer hold <target>
//       takes the write lock of the target, prints "L", and keeps it until its standard
//       input ends.
//   rival_writer race <save> <gold> <target>...
//       waits for one byte on standard input (so two rivals start together), then writes
//       the save with that gold over each target that does not exist yet, printing one line
//       per target: "ok", or the failure message.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/change_set.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/write_lock.h"

namespace {

int die(const std::string& message) {
    std::fprintf(stderr, "rival_writer: %s\n", message.c_str());
    return 2;
}

void wait_for_input_end() {
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

int hold(const std::filesystem::path& target) {
    qm::Result<qm::os::FileLock> lock = qm::lock_for_writing(target, target);
    if (!lock) return die(lock.error());
    std::fputs("L", stdout);
    std::fflush(stdout);
    wait_for_input_end();
    return 0;
}

int race(const std::filesystem::path& save, double gold, char** targets, int count) {
    qm::Result<qm::SaveDocument> doc = qm::load_save_document(save);
    if (!doc) return die(doc.error());
    qm::ChangeSet changes;
    changes.gold = qm::AmountEdit{qm::AmountEdit::Mode::set, static_cast<std::int64_t>(gold)};
    if (auto lines = qm::apply_change_set(changes, *doc); !lines) return die(lines.error());
    char go;
    if (::read(STDIN_FILENO, &go, 1) != 1) return die("no start signal");
    for (int i = 0; i < count; ++i) {
        const qm::Status written = qm::safe_write(*doc, targets[i], false);
        std::printf("%s\n", written ? "ok" : written.error().c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc == 3) return hold(argv[2]);
    if (mode == "race" && argc >= 5) return race(argv[2], std::stod(argv[3]), argv + 4, argc - 4);
    return die("usage: rival_writer hold <target> | race <save> <gold> <target>...");
}
