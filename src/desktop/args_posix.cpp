// POSIX: the arguments are the bytes the program was started with.
#include "desktop/args.h"

namespace qm {

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace qm
