/* A pass-through file system whose folder listings break off: it shows the folder <backing>
 * at the mount point, and every listing of a folder fails with EIO after its first
 * <entries> entries ("." and ".." count), the way a flaky disk or network share fails.
 * With FAILING_FS_HANG_READS=<file name> set, every read of a file of that name never
 * answers, as on a hung network share: the reader waits until it is killed; with
 * FAILING_FS_HANG_LISTINGS=<folder name>, so does every listing of a folder of that name.
 * With FAILING_FS_HOLD_WHILE=<path> set too, such a read waits only while <path> exists, then
 * answers: a test holds a reader at a known point for as long as it needs.
 * With FAILING_FS_DELAY_US=<microseconds>, every request waits that long before it is
 * answered, as on a slow network share or cloud-synced folder (mount with
 * -o attr_timeout=0,entry_timeout=0,negative_timeout=0 so the kernel asks every time).
 * Everything else passes through to the backing folder.
 *
 *   failing_fs <backing> <entries> <mount point> [fuse options...]
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

static const char* backing;
static long entries_before_failure;
static const char* hang_reads;
static const char* hang_listings;
static const char* hold_while;
static useconds_t delay_us;

/* Every request waits here first: the slow share. */
static void slow_down(void) {
    if (delay_us > 0) usleep(delay_us);
}

/* Whether the last component of `path` is `name` (the root has none). */
static int named(const char* path, const char* name) {
    const char* last = strrchr(path, '/');
    return name && strcmp(last ? last + 1 : path, name) == 0;
}

static void hang_forever(void) {
    for (;;) pause(); /* only this request's thread waits: run without -s */
}

/* The backing path of a path in the mount. */
static int real_path(const char* path, char out[PATH_MAX]) {
    const int n = snprintf(out, PATH_MAX, "%s%s", backing, path);
    return n < 0 || n >= PATH_MAX ? -ENAMETOOLONG : 0;
}

#define REAL(var, path)                       \
    char var[PATH_MAX];                       \
    do {                                      \
        const int bad = real_path(path, var); \
        if (bad) return bad;                  \
    } while (0)

static int ok_or_errno(int result) {
    return result < 0 ? -errno : 0;
}

static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    slow_down();
    if (fi) return ok_or_errno(fstat((int)fi->fh, st));
    REAL(real, path);
    return ok_or_errno(lstat(real, st));
}

/* Entries carry their position as offset, so the kernel asks again from where it stopped,
 * and the request that reaches past the allowed entries fails. */
static int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    slow_down();
    (void)fi;
    (void)flags;
    if (named(path, hang_listings)) hang_forever();
    if (offset >= entries_before_failure) return -EIO;
    REAL(real, path);
    DIR* dir = opendir(real);
    if (!dir) return -errno;
    off_t position = 0;
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL && position < entries_before_failure) {
        ++position;
        if (position <= offset) continue;
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &st, position, 0)) break;
    }
    closedir(dir);
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* fi) {
    slow_down();
    REAL(real, path);
    const int fd = open(real, fi->flags);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int fs_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    slow_down();
    REAL(real, path);
    const int fd = open(real, fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int fs_read(const char* path, char* buffer, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    slow_down();
    if (named(path, hang_reads)) {
        if (!hold_while) hang_forever();
        while (access(hold_while, F_OK) == 0) usleep(20 * 1000);
    }
    const ssize_t n = pread((int)fi->fh, buffer, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fs_write(const char* path, const char* buffer, size_t size, off_t offset,
                    struct fuse_file_info* fi) {
    slow_down();
    (void)path;
    const ssize_t n = pwrite((int)fi->fh, buffer, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fs_release(const char* path, struct fuse_file_info* fi) {
    slow_down();
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int fs_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
    slow_down();
    (void)path;
    return ok_or_errno(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static int fs_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
    slow_down();
    if (fi) return ok_or_errno(ftruncate((int)fi->fh, size));
    REAL(real, path);
    return ok_or_errno(truncate(real, size));
}

static int fs_rename(const char* from, const char* to, unsigned int flags) {
    slow_down();
    REAL(real_from, from);
    REAL(real_to, to);
    return ok_or_errno(renameat2(AT_FDCWD, real_from, AT_FDCWD, real_to, flags));
}

static int fs_unlink(const char* path) {
    slow_down();
    REAL(real, path);
    return ok_or_errno(unlink(real));
}

static int fs_mkdir(const char* path, mode_t mode) {
    slow_down();
    REAL(real, path);
    return ok_or_errno(mkdir(real, mode));
}

static int fs_rmdir(const char* path) {
    slow_down();
    REAL(real, path);
    return ok_or_errno(rmdir(real));
}

static int fs_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    slow_down();
    if (fi) return ok_or_errno(fchmod((int)fi->fh, mode));
    REAL(real, path);
    return ok_or_errno(chmod(real, mode));
}

static int fs_chown(const char* path, uid_t user, gid_t group, struct fuse_file_info* fi) {
    slow_down();
    if (fi) return ok_or_errno(fchown((int)fi->fh, user, group));
    REAL(real, path);
    return ok_or_errno(lchown(real, user, group));
}

static int fs_utimens(const char* path, const struct timespec times[2], struct fuse_file_info* fi) {
    slow_down();
    if (fi) return ok_or_errno(futimens((int)fi->fh, times));
    REAL(real, path);
    return ok_or_errno(utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW));
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .mkdir = fs_mkdir,
    .unlink = fs_unlink,
    .rmdir = fs_rmdir,
    .rename = fs_rename,
    .chmod = fs_chmod,
    .chown = fs_chown,
    .truncate = fs_truncate,
    .open = fs_open,
    .read = fs_read,
    .write = fs_write,
    .release = fs_release,
    .fsync = fs_fsync,
    .readdir = fs_readdir,
    .create = fs_create,
    .utimens = fs_utimens,
};

int main(int argc, char* argv[]) {
    if (argc < 4) {
        fprintf(stderr, "usage: failing_fs <backing> <entries> <mount point> [fuse options...]\n");
        return 2;
    }
    backing = realpath(argv[1], NULL);
    entries_before_failure = strtol(argv[2], NULL, 10);
    hang_reads = getenv("FAILING_FS_HANG_READS");
    hang_listings = getenv("FAILING_FS_HANG_LISTINGS");
    const char* delay = getenv("FAILING_FS_DELAY_US");
    delay_us = delay ? (useconds_t)strtoul(delay, NULL, 10) : 0;
    hold_while = getenv("FAILING_FS_HOLD_WHILE");
    if (!backing || entries_before_failure < 0) {
        fprintf(stderr, "failing_fs: bad backing folder or entry count\n");
        return 2;
    }
    /* fuse_main sees the program name, then the mount point and the options. */
    argv[2] = argv[0];
    return fuse_main(argc - 2, argv + 2, &operations, NULL);
}
