#pragma once
// A temporary folder that removes itself, and whole files in and out of it. Plain C++ (no
// GoogleTest), so the benchmarks use it too; a file that cannot be written or read throws,
// which a test reports as its failure.
//
//   TempDir dir;
//   const auto save = dir.write("saves/Save1.ini", text);  // parents made as needed
//   EXPECT_EQ(read_bytes(dir / "saves" / "Save1.ini"), text);
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::test {

// A fresh folder (its canonical path) under `base`, removed with everything in it, read-only
// entries included.
class TempDir {
  public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }
    // Writes `bytes` to path()/name (a relative name) and returns the full path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

// Puts exactly these bytes at the path, making missing parent folders; replaces a file there.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);
// The whole file as bytes.
std::string read_bytes(const std::filesystem::path& path);
// How many entries the folder holds (a file left beside a save shows here).
std::size_t entries_in(const std::filesystem::path& folder);

}  // namespace qm::test
