// Writes two saves over one target, in turn, for ever, through the safe write: the program
// that the kill-during-write test starts and kills at random moments.
//
//   kill_writer <target> <a.ini> <b.ini>
//
// The two saves must differ only in the value of [Storage] 1. Each write is a real one:
// the document of one save with the other's value as an override, so it renders, writes
// the temporary file, reads it back and checks the override, then renames. Prints "R" once
// both saves are loaded, then "b" or "a" after each write that has landed; never returns,
// and exits non-zero on any failure.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "core/safe_write.h"
#include "core/save_document.h"

namespace {

int die(const std::string& message) {
    std::fprintf(stderr, "kill_writer: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return die("usage: kill_writer <target> <a.ini> <b.ini>");
    const std::filesystem::path target = argv[1];
    auto a = qm::load_save_document(argv[2]);
    auto b = qm::load_save_document(argv[3]);
    if (!a) return die(a.error());
    if (!b) return die(b.error());
    const auto a_value = qm::parsed_value(*a, "Storage", "1");
    const auto b_value = qm::parsed_value(*b, "Storage", "1");
    if (!a_value || !b_value) return die("no [Storage] 1 in the saves");

    // Writing A: B's document with A's value; writing B: the other way round.
    qm::SaveDocument to_a = *b;
    qm::set_override(to_a, "Storage", "1", *a_value);
    qm::SaveDocument to_b = *a;
    qm::set_override(to_b, "Storage", "1", *b_value);
    if (qm::render(to_a) != qm::document_text(*a) || qm::render(to_b) != qm::document_text(*b)) {
        return die("the saves differ in more than [Storage] 1");
    }

    std::fputs("R", stdout);
    std::fflush(stdout);
    for (;;) {
        for (const auto& [doc, landed] : {std::pair{&to_b, "b"}, std::pair{&to_a, "a"}}) {
            if (qm::Status written = qm::safe_write(*doc, target, true); !written) {
                return die(written.error());
            }
            std::fputs(landed, stdout);
            std::fflush(stdout);
        }
    }
}
