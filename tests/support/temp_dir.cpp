/*
 * Creates uniquely named folders under a base folder and removes them with their contents, even
 * entries that tests made read-only. Also reads and writes whole files in binary mode, throwing
 * standard exceptions on failure.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace qm::test {

namespace fs = std::filesystem;

TempDir::TempDir(const fs::path& base) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    fs::create_directories(base);
    for (;;) {
        // The random number keeps test programs running at once apart; the shared counter keeps
        // objects within one program apart.
        const fs::path candidate = base / ("quillmere-test-" + std::to_string(random()) + "-" +
                                           std::to_string(counter.fetch_add(1)));
        // create_directory is false when the name is taken: try another.
        if (fs::create_directory(candidate)) {
            // Stored in canonical form, so paths built from it compare equal to fully resolved
            // paths of the same files.
            path_ = fs::canonical(candidate);
            return;
        }
    }
}

TempDir::~TempDir() {
    // Every error goes to `ignored`, so the destructor never throws, even when the folder is
    // already gone.
    std::error_code ignored;
    // Tests may leave read-only entries behind; make them removable first (never through a
    // link, which could point outside the folder).
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

fs::path TempDir::write(const fs::path& name, std::string_view bytes) const {
    // An absolute name would replace path_ in path_ / name and write outside the folder.
    if (name.is_absolute()) throw std::invalid_argument("TempDir::write wants a relative name");
    const fs::path full = path_ / name;
    write_bytes(full, bytes);
    return full;
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream failed, so this one check covers both opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entries_in(const fs::path& folder) {
    // Counts direct entries only, not those inside subfolders.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

}  // namespace qm::test
