// Peak memory of Load and of WRITE on a large save, as the window runs them (the same
// actions on the application state, without drawing). Run by scripts/measure_memory.sh.
//
//   save_memory make <shape> <file> <megabytes>   writes a save of that shape and size
//   save_memory run <folder> <save name>          Load, then WRITE to a new file
//
// `run` prints the file size and, in bytes, the peak resident memory of the Load and of the
// WRITE that follows it (the loaded document, and a buffer kept from an earlier load, stay
// in memory during the WRITE, as in the window), what was resident before each, and the
// seconds each took. Linux only: it reads and resets the peak in /proc/self.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "app/load.h"
#include "app/save_lists.h"
#include "app/state.h"
#include "app/write.h"
#include "grown_save.h"
#include "os/memory.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo save grown to `size` bytes in one of three shapes:
//   long-lines   a section of 16 000-character lines that no edit touches
//   short-lines  a section of very many short lines that no edit touches
//   big-storage  the storage value itself grown (bytes after its last entry), so that
//                adding an item rewrites the whole value
std::string make_save(const std::string& shape, std::size_t size) {
    std::string text =
        read_all(fs::path(QUILLMERE_SOURCE_DIR) / "examples" / "saves" / "Save1.ini");
    if (shape == "long-lines" || shape == "short-lines") {
        const std::string value = shape == "long-lines" ? std::string(16000, 'A') : "0A0B0C0D0E0F";
        text += shape == "long-lines" ? "[Journal]\r\n" : "[Log]\r\n";
        for (int key = 0; text.size() < size; ++key)
            text += std::to_string(key) + "=\"" + value + "\"\r\n";
        return text;
    }
    if (shape == "big-storage") return qm::bench::with_storage_grown(std::move(text), size);
    return {};
}

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Makes the peak start again from what is resident now.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

using Clock = std::chrono::steady_clock;

void report(const char* what, long before_kb, Clock::time_point started) {
    const std::chrono::duration<double> took = Clock::now() - started;
    std::printf("%s_before %ld\n%s_peak %ld\n%s_seconds %.3f\n", what, before_kb * 1024, what,
                status_kb("VmHWM") * 1024, what, took.count());
}

int run(const fs::path& folder, const std::string& save) {
    qm::AppState state;
    state.folder_text = folder.string();
    state.selected_save = save;
    state.backup_dir = folder.parent_path() / "backups";
    state.env.game_is_running = [] { return false; };
    state.env.default_save_folder = [] { return fs::path("/nonexistent"); };
    qm::refresh_save_lists(state);
    std::printf("file %ju\n", static_cast<std::uintmax_t>(fs::file_size(folder / save)));

    reset_peak();
    const long before_load = status_kb("VmRSS");
    const Clock::time_point load_started = Clock::now();
    qm::load_selected_save(state);
    report("load", before_load, load_started);
    if (!state.loaded) {
        std::fprintf(stderr, "load failed: %s\n", state.popup ? state.popup->body.c_str() : "");
        return 1;
    }

    // Later in a session, after a WRITE over the loaded save, the save's earlier bytes are kept
    // for the next load (os/memory.h): the WRITE below is measured with such a buffer resident.
    std::string earlier(static_cast<std::size_t>(fs::file_size(folder / save)), 'x');
    qm::os::keep_bytes(std::move(earlier));

    // The whole team gets a stat, a level and gold; one item goes to storage.
    state.whole_team = true;
    state.gold_input = "+1000";
    state.stat_inputs[1] = "+5";
    state.level_input = "+1";
    state.pending_items.push_back({"Bench Item", 400, 5});
    state.save_as_new = true;
    state.new_file_name = "Written.ini";
    reset_peak();
    const long before_write = status_kb("VmRSS");
    const Clock::time_point write_started = Clock::now();
    qm::write_action(state);
    report("write", before_write, write_started);
    if (!state.popup || state.popup->title != "Done") {
        std::fprintf(stderr, "write failed: %s\n", state.popup ? state.popup->body.c_str() : "");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 5) {
        const std::string text = make_save(argv[2], std::stoul(argv[4]) * 1000 * 1000);
        if (text.empty()) {
            std::fprintf(stderr, "unknown shape %s\n", argv[2]);
            return 2;
        }
        std::ofstream(argv[3], std::ios::binary) << text;
        return 0;
    }
    if (mode == "run" && argc == 4) return run(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: save_memory make <long-lines|short-lines|big-storage> <file> <MB>\n"
                 "       save_memory run <folder> <save name>\n");
    return 2;
}
