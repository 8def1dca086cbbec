# Sourced by the test steps that run over tests/fuse/failing_fs.c: builds it, or ends the
# calling script with status 0, saying it skipped, where FUSE is missing or cannot mount.
#
#   FAILING_FS_STEP="failing-folder tests"      # what the skip message names
#   source scripts/failing_fs.sh                 # builds build/failing_fs/failing_fs
#   failing_fs_mount BACKING ENTRIES MOUNT [fuse options...]   # sets failing_fs_pid
#   failing_fs_unmount MOUNT                     # in the caller's exit trap
#   trap "failing_fs_drive_cleanup MOUNT" EXIT   # the same for a drive (drive_window.sh)

failing_fs_skip() {
    echo "SKIPPED ${FAILING_FS_STEP:-FUSE step}: $*"
    exit 0
}
[ -c /dev/fuse ] || failing_fs_skip "/dev/fuse is missing"
source scripts/deps.sh
ensure_packages fuse
mkdir -p build/failing_fs
cc -std=c11 -O2 -Wall -Wextra -Wpedantic tests/fuse/failing_fs.c \
    $(pkg-config --cflags --libs fuse3) -o build/failing_fs/failing_fs
failing_fs_pid=""

# Mounts BACKING at MOUNT, its listings breaking off after ENTRIES entries, and waits until
# the mount is there; its messages go to MOUNT.log.
failing_fs_mount() {
    local mount_point=$3
    build/failing_fs/failing_fs "$@" -f 2>"$mount_point.log" &
    failing_fs_pid=$!
    for _ in $(seq 600); do
        mountpoint -q "$mount_point" && return 0
        kill -0 "$failing_fs_pid" 2>/dev/null || break
        sleep 0.1
    done
    failing_fs_skip "FUSE cannot mount here: $(cat "$mount_point.log")"
}

failing_fs_unmount() {
    if mountpoint -q "$1" 2>/dev/null; then
        fusermount3 -u "$1" 2>/dev/null || umount -l "$1" 2>/dev/null || true
    fi
    if [ -n "$failing_fs_pid" ]; then
        kill -KILL "$failing_fs_pid" 2>/dev/null || true
        wait "$failing_fs_pid" 2>/dev/null || true
    fi
}

# For a drive of the window over the mount: the program first (a reader hung in the mount
# goes with it), then the mount, then the rest of the drive.
failing_fs_drive_cleanup() {
    [ -n "$drive_app_pid" ] && kill -KILL "$drive_app_pid" 2>/dev/null || true
    failing_fs_unmount "$1"
    drive_cleanup
}
