// POSIX: the terminal is where the messages are seen.
#include <cstdio>

#include "desktop/start_messages.h"

namespace qm {

void print_text(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void show_start_failure(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace qm
