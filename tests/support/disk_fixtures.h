#pragma once
// For the disk tests: the fault seam, environment variables, system messages, and the
// temporary folders of temp_dir.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "os/errors.h"
#include "os/fault_hook.h"
#include "support/temp_dir.h"

namespace qm::test {

namespace fs = std::filesystem;

// Installs a fault hook for the lifetime of the object.
class FaultHook {
  public:
    explicit FaultHook(std::function<int(os::FileOp)> hook) { os::set_fault_hook(std::move(hook)); }
    FaultHook(const FaultHook&) = delete;
    FaultHook& operator=(const FaultHook&) = delete;
    ~FaultHook() { os::set_fault_hook({}); }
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
    EXPECT_EQ(actual, prefix + os::error_reason(posix_code));
#endif
}

}  // namespace qm::test
