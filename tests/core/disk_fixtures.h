#pragma once
// Real temporary folders, file helpers and the fault seam for the disk tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/platform.h"

namespace qm::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        const fs::path base = fs::temp_directory_path();
        for (;;) {
            const fs::path candidate = base / ("quillmere-disk-" + std::to_string(random()));
            if (fs::create_directory(candidate)) {
                path_ = fs::canonical(candidate);
                return;
            }
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

  private:
    fs::path path_;
};

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The file's bytes, or nothing when it cannot be read as a file.
inline std::optional<std::string> read_bytes(const fs::path& path) {
    if (!fs::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Installs a fault hook for the lifetime of the object.
class FaultHook {
  public:
    explicit FaultHook(std::function<int(platform::FileOp)> hook) {
        platform::set_fault_hook(std::move(hook));
    }
    FaultHook(const FaultHook&) = delete;
    FaultHook& operator=(const FaultHook&) = delete;
    ~FaultHook() { platform::set_fault_hook({}); }
};

// Sets (or, with nothing, removes) an environment variable and puts the old value back.
class EnvVar {
  public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;
    ~EnvVar() { set(old_); }

  private:
    void set(const std::optional<std::string>& value) {
#ifdef _WIN32
        ::_putenv_s(name_, value ? value->c_str() : "");
#else
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
#endif
    }
    const char* name_;
    std::optional<std::string> old_;
};

// A message made of a fixed text and a system reason. The reason's wording is the
// system's, so it is compared exactly where the error code is known (POSIX).
inline void expect_os_message(const std::string& actual, const std::string& prefix,
                              [[maybe_unused]] int posix_code) {
#ifdef _WIN32
    EXPECT_TRUE(actual.starts_with(prefix) && actual.ends_with(")")) << actual;
#else
    EXPECT_EQ(actual, prefix + platform::error_reason(posix_code));
#endif
}

}  // namespace qm::testing
