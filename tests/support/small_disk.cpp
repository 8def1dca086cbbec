/*
 * Mounts a tmpfs of the given size over a folder inside its own TempDir, reports the free space
 * from statvfs, and fills the disk with one appended file. A failed mount is kept as a message
 * rather than thrown.
 */
#ifndef _WIN32
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace qm::test {

SmallDisk::SmallDisk(std::uint64_t bytes) : mount_point_(dir_.path() / "disk") {
    std::filesystem::create_directory(mount_point_);
    // mode=0777 lets any user create files at the top of the mount, not only the user that mounted
    // it.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_not_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts even while files are still open; dir_ is destroyed after this body and
    // then removes the folder.
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
}

std::uint64_t SmallDisk::free_bytes() const {
    struct statvfs st {};
    if (::statvfs(mount_point_.c_str(), &st) != 0) throw std::runtime_error("statvfs failed");
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

void SmallDisk::fill(std::uint64_t leave_free) {
    const int fd = ::open((mount_point_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) throw std::runtime_error("cannot make the filler");
    const std::vector<char> block(4096, 'f');
    // Free space is read again after each write, and each write is at most 4096 bytes and never
    // more than the excess; a failed or empty write ends the loop.
    while (free_bytes() > leave_free) {
        const std::uint64_t left = free_bytes() - leave_free;
        const std::size_t size =
            left < block.size() ? static_cast<std::size_t>(left) : block.size();
        if (::write(fd, block.data(), size) <= 0) break;
    }
    ::close(fd);
}

}  // namespace qm::test
#endif
