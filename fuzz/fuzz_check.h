#pragma once
// Property checks inside fuzz targets: a broken property aborts, so libFuzzer keeps the
// input as a crash artifact and prints what was expected.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qm::fuzz {

[[noreturn]] inline void broken(const char* file, int line, const char* what,
                                std::string_view detail) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  %.*s\n",
                     static_cast<int>(detail.size() > 400 ? 400 : detail.size()), detail.data());
    }
    std::abort();
}

}  // namespace qm::fuzz

#define FUZZ_CHECK(cond)                                                \
    do {                                                                \
        if (!(cond)) ::qm::fuzz::broken(__FILE__, __LINE__, #cond, {}); \
    } while (false)
#define FUZZ_CHECK_MSG(cond, detail)                                          \
    do {                                                                      \
        if (!(cond)) ::qm::fuzz::broken(__FILE__, __LINE__, #cond, (detail)); \
    } while (false)
